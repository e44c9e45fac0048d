#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

#include <libheif/heif.h>

#include <memory>
#include <optional>

// HEIF files in the forms cameras and phones write, made at test time (and
// by the bench, which builds this without the test framework): through
// libheif's encoder where it writes the form itself, else assembled box by
// box around images libheif coded.
namespace HeifFixtures {

// The lossy quality libheif's HEVC encoder takes when told none.
inline constexpr int libheifQuality = 50;

// A HEIF file being encoded with libheif. The first image added is the
// primary one until setPrimary says otherwise.
class Encoder {
public:
    // `quality` is the lossy quality of every image.
    explicit Encoder(heif_compression_format format = heif_compression_HEVC, int quality = 90);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // False when this machine has no encoder for the format.
    bool ok() const { return encoder_ != nullptr; }

    struct Image {
        QImage pixels;        // alpha kept when the image has an alpha channel; a
                              // Format_Grayscale8 image is coded monochrome (4:0:0)
        int orientation = 1;  // 1...8, written as the container's irot/imir
        int bitDepth = 8;     // 8 or 10
        bool premultiplied = false; // alpha stored premultiplied
        QByteArray icc = {};  // an ICC profile for a "prof" colr box, when not empty
        bool nclx = false;    // an nclx colr box (codes as withNclxCodes sets them)
    };
    // Adds a top-level image; nullptr on failure. The handle stays valid
    // while the encoder lives.
    heif_image_handle* add(const Image& image);
    bool addThumbnail(heif_image_handle* master, const QImage& pixels);
    bool addExif(heif_image_handle* image, const QByteArray& exif); // TIFF-structured EXIF data
    bool setPrimary(heif_image_handle* image);

    // The file as libheif writes it; empty on failure.
    QByteArray bytes() const;

private:
    std::shared_ptr<heif_context> context_;
    heif_encoder* encoder_ = nullptr;
    QList<std::shared_ptr<heif_image_handle>> handles_;
};

// A file of `image` alone; empty without an encoder.
QByteArray single(const Encoder::Image& image);

// The file's major brand replaced by `brand` (four characters).
QByteArray withMajorBrand(QByteArray file, const char* brand);

// Colour codes of an nclx colr box.
struct NclxCodes {
    int primaries = 1;
    int transfer = 13;
    int matrix = 6;
};
// The file's first nclx colr box set to `codes`, known to libheif or not
// (its encoder writes only codes it knows).
QByteArray withNclxCodes(QByteArray file, NclxCodes codes);

// One box: its size, `type` and `payload`.
QByteArray box(const char* type, const QByteArray& payload);

// An image libheif coded, as an item to assemble: its properties (whole
// boxes: decoder configuration, size, colour) and its coded data.
struct CodedItem {
    QList<QByteArray> properties;
    QByteArray data;
};

// `pixels` coded as a single item; nothing without an encoder.
std::optional<CodedItem> coded(const QImage& pixels, heif_compression_format format = heif_compression_HEVC);
// The one image of `file`, a file libheif wrote of it alone, as an item.
std::optional<CodedItem> onlyItem(const QByteArray& file);

// An item of an assembled file. Items are numbered from 1 in list order.
struct Item {
    QByteArray type; // "hvc1", "grid", "iovl", ...
    QByteArray data;
    QList<QByteArray> properties; // whole boxes
    QList<quint32> inputs;        // the items it is derived from
    bool hidden = false;          // a tile, not an image of its own
};

// A whole HEIF file: "ftyp" with the brands, "meta" describing `items` with
// `primary` as the primary item, and their data in "mdat".
QByteArray assemble(const char* majorBrand, const QList<QByteArray>& compatibleBrands, const QList<Item>& items,
                    quint32 primary);

// The image-spatial-extents property: the item's size.
QByteArray ispe(QSize size);

// A HEVC decoder configuration ("hvcC") holding a sequence parameter set
// of a picture coded at `coded` in `chromaFormat` (0 grey, 1 for 4:2:0),
// while the record's own chroma field states `statedChromaFormat`.
QByteArray hvcC(QSize coded, int chromaFormat, int statedChromaFormat);

// The item's properties with each of `type` (whole boxes) replaced by `property`.
CodedItem withProperty(CodedItem item, const char* type, const QByteArray& property);

// Derived images' data.
QByteArray gridData(int rows, int columns, QSize output);
QByteArray overlayData(QSize output, QRgb canvas, const QList<QPoint>& offsets);

// A grid of `output` pixels whose `rows` x `columns` cells all name the one
// hidden item `tile`: a small file however many tiles, and still a decode
// of the tile a cell.
QByteArray repeatedTileGrid(const CodedItem& tile, int rows, int columns, QSize output);

} // namespace HeifFixtures
