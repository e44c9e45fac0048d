/*
 * Serialises a signature's strokes, with the reference size, finish and ink colour, to compact
 * JSON and reads them back under strict checks. encode flattens each stroke's points into runs of
 * three numbers. decode checks the root fields first, then parses each stroke through strokeFrom,
 * which draws on one point budget shared by the whole file. It then refuses a drawing whose total
 * polyline length exceeds a multiple of the reference's width plus height. read caps the bytes
 * before decoding, and write refuses any signature canKeep rejects before replacing the file
 * through DurableFile.
 */
#include "signature/InkStrokeFile.h"

#include "document/LibraryPaths.h"
#include "platform/DurableFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineF>

#include <array>
#include <cmath>

namespace InkStrokeFile {

namespace {

// decode refuses any file whose "format" string differs from this one.
const QString formatName = QStringLiteral("tavelo-strokes");
// decode accepts only this exact number, by giving numberIn the same low and high bound.
constexpr int version = 1;
// Coordinates beyond this are no drawing of ours.
constexpr double maxCoordinate = 1e6;
// Bounds each side of the reference size, which also scales the ink length limit in decode.
constexpr double maxSide = 1e5;

// Maps a file's tool name to the stroke's eraser flag and pen; a decoded eraser stroke takes the
// pen listed in its entry.
struct Tool {
    const char* name;
    bool erases;
    InkPen pen;
};
constexpr std::array<Tool, 5> tools{{{"fountain", false, InkPen::fountain},
                                     {"monoline", false, InkPen::monoline},
                                     {"pencil", false, InkPen::pencil},
                                     {"marker", false, InkPen::marker},
                                     {"eraser", true, InkPen::fountain}}};

// An erasing stroke matches the first erasing entry whatever its pen; a drawing stroke needs an
// equal pen. A pen missing from the table falls back to the first entry's name.
QString toolName(const InkStroke& stroke)
{
    for (const Tool& tool : tools)
        if (tool.erases == stroke.erases && (stroke.erases || tool.pen == stroke.pen))
            return QString::fromLatin1(tool.name);
    return QString::fromLatin1(tools.front().name);
}

// Exact, case-sensitive match; an unknown name returns null, which makes strokeFrom refuse the
// stroke.
const Tool* toolNamed(const QString& name)
{
    for (const Tool& tool : tools)
        if (name == QLatin1String(tool.name))
            return &tool;
    return nullptr;
}

QString colorName(const QColor& color)
{
    // HexArgb yields '#' and eight hex digits, the nine-character form colorFrom requires.
    return color.name(QColor::HexArgb);
}

// Anything but a nine-character string starting with '#' is refused. The eight hex digits always
// fit a uint, and fromRgba reads them as alpha, red, green, blue.
std::optional<QColor> colorFrom(const QJsonValue& value)
{
    const QString text = value.toString();
    if (text.size() != 9 || !text.startsWith(QLatin1Char('#')))
        return std::nullopt;
    bool ok = false;
    const uint argb = text.mid(1).toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(argb);
}

std::optional<double> numberIn(const QJsonValue& value, double low, double high)
{
    // Only JSON numbers pass, so the string "5" is refused; both bounds are inclusive.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < low || number > high)
        return std::nullopt;
    return number;
}

// pointBudget is shared across all strokes of one file and lowered by each accepted stroke's point
// count, so the whole file holds at most maxPoints points.
std::optional<InkStroke> strokeFrom(const QJsonValue& value, qsizetype& pointBudget)
{
    const QJsonObject object = value.toObject();
    const Tool* tool = toolNamed(object.value(QLatin1String("tool")).toString());
    const std::optional<double> width = numberIn(object.value(QLatin1String("width")), 1e-3, maxCoordinate);
    const QJsonArray numbers = object.value(QLatin1String("points")).toArray();
    // Points come as flat triples: nine numbers make three points, while eight are refused. The
    // width's lower bound of 1e-3 excludes zero and negative widths.
    if (!tool || !width || numbers.isEmpty() || numbers.size() % 3 != 0 || numbers.size() / 3 > pointBudget)
        return std::nullopt;
    pointBudget -= numbers.size() / 3;
    InkStroke stroke;
    stroke.erases = tool->erases;
    stroke.pen = tool->pen;
    stroke.width = *width;
    // Erasing strokes carry no colour; a "color" field on one is ignored.
    if (!stroke.erases) {
        const std::optional<QColor> color = colorFrom(object.value(QLatin1String("color")));
        if (!color)
            return std::nullopt;
        stroke.color = *color;
    }
    stroke.points.reserve(numbers.size() / 3);
    // The size is a multiple of three, so i + 1 and i + 2 always stay in range.
    for (qsizetype i = 0; i < numbers.size(); i += 3) {
        const auto x = numberIn(numbers[i], -maxCoordinate, maxCoordinate);
        const auto y = numberIn(numbers[i + 1], -maxCoordinate, maxCoordinate);
        const auto force = numberIn(numbers[i + 2], 0, 1);
        if (!x || !y || !force)
            return std::nullopt;
        stroke.points.append({QPointF(*x, *y), *force});
    }
    return stroke;
}

// How far the pen travels over every stroke, along straight lines.
double inkLength(const QList<InkStroke>& strokes)
{
    // Sums the straight segments between consecutive points, so a one-point stroke adds nothing.
    double length = 0;
    for (const InkStroke& stroke : strokes) {
        for (qsizetype i = 1; i < stroke.points.size(); ++i)
            length += QLineF(stroke.points[i - 1].position, stroke.points[i].position).length();
    }
    return length;
}

} // namespace

bool canKeep(const InkSignature& signature)
{
    // Also refuses an empty drawing, which decode would refuse as well, so every file written can
    // be read back.
    return signature.drawing.base.isNull() && !signature.drawing.strokes.isEmpty();
}

QByteArray encode(const Content& content)
{
    QJsonArray strokes;
    for (const InkStroke& stroke : content.signature.drawing.strokes) {
        QJsonArray points;
        for (const InkPoint& point : stroke.points) {
            points.append(point.position.x());
            points.append(point.position.y());
            points.append(point.force);
        }
        QJsonObject object{{QStringLiteral("tool"), toolName(stroke)},
                           {QStringLiteral("width"), stroke.width},
                           {QStringLiteral("points"), points}};
        // Matches strokeFrom: only drawing strokes carry a colour.
        if (!stroke.erases)
            object.insert(QStringLiteral("color"), colorName(stroke.color));
        strokes.append(object);
    }
    const QJsonObject root{
        {QStringLiteral("format"), formatName},
        {QStringLiteral("version"), version},
        {QStringLiteral("reference"), QJsonArray{content.referenceSize.width(), content.referenceSize.height()}},
        {QStringLiteral("finish"), HandwritingFinishes::rawValue(content.signature.finish)},
        {QStringLiteral("ink"), colorName(content.signature.ink)},
        {QStringLiteral("strokes"), strokes}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<Content> decode(const QByteArray& bytes)
{
    // Checked before parsing, so an oversized input is never handed to the JSON parser.
    if (bytes.size() > maxBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject root = document.object();
    const QJsonArray reference = root.value(QLatin1String("reference")).toArray();
    const std::optional<HandwritingFinish> finish =
        HandwritingFinishes::fromRawValue(root.value(QLatin1String("finish")).toString());
    const std::optional<QColor> ink = colorFrom(root.value(QLatin1String("ink")));
    const QJsonArray strokes = root.value(QLatin1String("strokes")).toArray();
    // All root fields are checked together, and any failure refuses the whole file; an empty
    // "strokes" array counts as a failure.
    if (root.value(QLatin1String("format")).toString() != formatName
        || !numberIn(root.value(QLatin1String("version")), version, version) || reference.size() != 2 || !finish || !ink
        || strokes.isEmpty() || strokes.size() > maxStrokes)
        return std::nullopt;
    // Each reference side must lie within 1 to maxSide.
    const auto width = numberIn(reference[0], 1, maxSide);
    const auto height = numberIn(reference[1], 1, maxSide);
    if (!width || !height)
        return std::nullopt;
    Content content;
    content.referenceSize = QSizeF(*width, *height);
    content.signature.finish = *finish;
    content.signature.ink = *ink;
    // The budget starts once per file and then falls stroke by stroke inside strokeFrom.
    qsizetype pointBudget = maxPoints;
    for (const QJsonValue& value : strokes) {
        std::optional<InkStroke> stroke = strokeFrom(value, pointBudget);
        if (!stroke)
            return std::nullopt;
        content.signature.drawing.strokes.append(std::move(*stroke));
    }
    // For a 900 × 1200 reference, the strokes together may be at most 100 × 2100 = 210000 units
    // long.
    if (inkLength(content.signature.drawing.strokes) > maxInkLengthPerSide * (*width + *height))
        return std::nullopt;
    return content;
}

std::optional<Content> read(const QString& name)
{
    const std::optional<RegularFile> file = LibraryPaths::open(name);
    // Reading maxBytes + 1 bytes lets decode's own size check refuse a file that grew, rather than
    // decoding a cut-off prefix.
    if (!file || file->size() > maxBytes)
        return std::nullopt;
    // The file can grow after it was opened: never read past the bound.
    return decode(file->read(0, maxBytes + 1));
}

bool write(const QString& name, const Content& content)
{
    const std::optional<QString> path = LibraryPaths::resolve(name);
    // The file is replaced only when the name resolves and canKeep accepts the signature;
    // otherwise nothing is written.
    return path && canKeep(content.signature) && DurableFile::replace(*path, encode(content));
}

} // namespace InkStrokeFile
