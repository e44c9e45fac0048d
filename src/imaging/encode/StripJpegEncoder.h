#pragma once

#include <QImage>

#include <memory>

// Encoded JPEG bytes in memory TurboJPEG allocated, kept between calls so a
// batch does not fault in fresh pages for every photo.
struct JpegBuffer {
    unsigned char* data = nullptr;
    unsigned long capacity = 0;
    unsigned long size = 0;

    JpegBuffer() = default;
    JpegBuffer(const JpegBuffer&) = delete;
    JpegBuffer& operator=(const JpegBuffer&) = delete;
    ~JpegBuffer();

    void swapWith(JpegBuffer& other) noexcept;
    void release();
    // Makes room for `bytes`; the old bytes are not kept. False when the
    // memory cannot be had.
    bool reserve(unsigned long bytes);
};

// Baseline JPEG (4:2:0) of an RGB32 image encoded on several cores: the
// image is cut into strips of whole MCU rows, each strip is encoded on its
// own, and the strips are joined into one file with restart markers between
// them. Restart markers are plain baseline JPEG, and the decoded pixels are
// exactly those of a single encode: only the entropy coding restarts. Every
// file carries the ICC profile given at construction (if any) right after
// its JFIF header.
class StripJpegEncoder {
public:
    explicit StripJpegEncoder(QByteArray iccProfile = {});
    ~StripJpegEncoder();
    StripJpegEncoder(const StripJpegEncoder&) = delete;
    StripJpegEncoder& operator=(const StripJpegEncoder&) = delete;

    // `quality` is libjpeg's, 1...100. False when nothing could be encoded.
    bool encode(const QImage& rgb32, int quality, JpegBuffer& out);

    // Gives the strips' encoders and buffers back.
    void release();
    qint64 retainedBytes() const;

    // The rows of each strip of an image of `width` x `height` (the last
    // strip may have fewer): a whole number of MCU rows, or `height` when
    // the image is encoded whole.
    static int stripHeight(int width, int height);

private:
    static bool compress(void*& compressor, const QImage& image, int top, int height, int quality, JpegBuffer& bytes);
    bool encodeStrips(const QImage& image, int quality, int rows);
    bool join(const QImage& image, int rows, JpegBuffer& out);

    QByteArray profileSegment_; // whole APP2 segment, or empty
    struct Strips;
    std::unique_ptr<Strips> d;
};
