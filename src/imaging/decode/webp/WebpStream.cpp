#include "imaging/decode/webp/WebpStream.h"

#include <webp/decode.h>

#include <algorithm>

namespace {

// Bytes the encoder's last flush may leave at the end of coded data without
// the decoder reading them (up to 3 in 360 files of libwebp's making, flat
// and busy, 64 px to 12 MP, qualities 0 to 100): files ending in no more
// zeros than this are taken as whole.
constexpr qsizetype unreadTail = 8;

// Whether libwebp decodes a raw VP8 bitstream without running out of data,
// every macroblock parsed: scaled down to a few pixels, the decode needs
// little memory.
bool decodes(QByteArrayView vp8)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return false;
    const auto* data = reinterpret_cast<const uint8_t*>(vp8.data());
    if (WebPGetFeatures(data, size_t(vp8.size()), &config.input) != VP8_STATUS_OK)
        return false;
    config.options.use_scaling = 1;
    config.options.scaled_width = std::max(1, config.input.width / 64);
    config.options.scaled_height = std::max(1, config.input.height / 64);
    config.options.bypass_filtering = 1;
    config.options.no_fancy_upsampling = 1;
    const bool decoded = WebPDecode(data, size_t(vp8.size()), &config) == VP8_STATUS_OK;
    WebPFreeDecBuffer(&config.output);
    return decoded;
}

} // namespace

namespace WebpStream {

bool isWhole(const WebpChunks& file)
{
    if (!file.lossy)
        return true;
    const QByteArrayView vp8 = file.image;
    const auto lastNonZero = std::find_if(vp8.rbegin(), vp8.rend(), [](char c) { return c != 0; });
    const qsizetype zeros = lastNonZero - vp8.rbegin();
    if (zeros <= unreadTail)
        return true;
    // The last partition runs to the end of the data: without its last few
    // zeros, a whole one leaves the decoder short of data, where one filled
    // out with zeros has the decoder finish before it reaches them.
    return !decodes(vp8.chopped(unreadTail));
}

} // namespace WebpStream
