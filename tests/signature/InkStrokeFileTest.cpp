/*
 * Tests the stroke file format. encode and decode must round-trip exactly, and write and read must
 * work by bare name inside the folder a ScopedLibrary provides. decode must refuse every malformed
 * or oversized variant, each made by changing one field of a sample's JSON. The last test checks
 * that read opens only regular files inside the library and refuses paths, links, pipes, folders,
 * oversized files and truncated files.
 */
#include "signature/InkStrokeFile.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

InkStrokeFile::Content sample()
{
    InkStrokeFile::Content content;
    content.referenceSize = QSizeF(1200, 900);
    content.signature.finish = HandwritingFinish::glitter;
    content.signature.ink = QColor(200, 10, 30);
    InkStroke pen;
    pen.pen = InkPen::marker;
    pen.color = QColor(10, 20, 30, 200);
    pen.width = 7.25;
    // The coordinates include 300/7 and 1e-3, which have no short decimal form, and x = -4, which
    // lies outside the reference. The round trip must therefore keep full precision and allow ink
    // off the frame.
    pen.points = {{{10.125, 20.5}, 0.25}, {{300.0 / 7, 1e-3}, 1}, {{-4, 899.75}, 0}};
    InkStroke eraser;
    eraser.erases = true;
    eraser.width = 18.0 / 0.3;
    eraser.points = {{{42, 42}, 1}};
    content.signature.drawing.strokes = {pen, eraser};
    return content;
}

// Each call gives a fresh UUID-based name, so files written by one test never collide with
// another's.
QString strokesName()
{
    return QStringLiteral("handwriting-%1.strokes").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
}

// The sample's JSON with one change made to it.
QByteArray edited(const std::function<void(QJsonObject&)>& change)
{
    // The encoded sample is parsed back to an object, one field is changed and the result is
    // re-serialised. Every other field stays as encode wrote it, so each case isolates one fault.
    QJsonObject root = QJsonDocument::fromJson(InkStrokeFile::encode(sample())).object();
    change(root);
    return QJsonDocument(root).toJson();
}

// Replaces the first stroke's value for key, or removes the key when value is undefined.
// QJsonArray and QJsonObject hold values, not references, so the edited stroke and then the array
// must be written back in turn.
void editFirstStroke(QJsonObject& root, const QString& key, const QJsonValue& value)
{
    QJsonArray strokes = root[QStringLiteral("strokes")].toArray();
    QJsonObject first = strokes[0].toObject();
    if (value.isUndefined())
        first.remove(key);
    else
        first[key] = value;
    strokes[0] = first;
    root[QStringLiteral("strokes")] = strokes;
}

} // namespace

TEST(InkStrokeFile, KeepsEveryStrokeExactly)
{
    const InkStrokeFile::Content content = sample();
    // The round trip through bytes alone must give back an equal drawing, the same finish and ink
    // with its alpha, and the same reference size.
    const std::optional<InkStrokeFile::Content> back = InkStrokeFile::decode(InkStrokeFile::encode(content));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->referenceSize, content.referenceSize);
    EXPECT_EQ(back->signature.finish, content.signature.finish);
    EXPECT_EQ(back->signature.ink.rgba(), content.signature.ink.rgba());
    EXPECT_EQ(back->signature.drawing, content.signature.drawing);

    ScopedLibrary library;
    const QString name = strokesName();
    // write takes a bare name and stores it in the library; read with that same name must return
    // an equal drawing.
    ASSERT_TRUE(InkStrokeFile::write(name, content));
    const std::optional<InkStrokeFile::Content> read = InkStrokeFile::read(name);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->signature.drawing, content.signature.drawing);

    // A drawing holding an earlier bitmap has no strokes that make it whole.
    InkStrokeFile::Content withBitmap = content;
    withBitmap.signature.drawing.base = QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
    // canKeep is false once a drawing has a base image, and write refuses that content too.
    EXPECT_FALSE(InkStrokeFile::canKeep(withBitmap.signature));
    EXPECT_FALSE(InkStrokeFile::write(strokesName(), withBitmap));
}

TEST(InkStrokeFile, RefusesAnythingButItsOwnFormat)
{
    const QByteArray good = InkStrokeFile::encode(sample());
    // Putting 1e999 in place of 10.125 makes a number outside double range in the text itself,
    // which the QJsonValue-based edited helper could not produce.
    const QByteArray nan = QByteArray(good).replace("10.125", "1e999");
    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"garbage", QByteArray("\x89PNG\r\n\x1a\n\0\0garbage", 17)},
        {"truncated", good.left(good.size() / 2)},
        {"a JSON array", "[1, 2, 3]"},
        {"another format", edited([](QJsonObject& r) { r[QStringLiteral("format")] = QStringLiteral("other"); })},
        {"a later version", edited([](QJsonObject& r) { r[QStringLiteral("version")] = 2; })},
        {"no reference", edited([](QJsonObject& r) { r.remove(QStringLiteral("reference")); })},
        {"a zero reference", edited([](QJsonObject& r) { r[QStringLiteral("reference")] = QJsonArray{0, 900}; })},
        {"an unknown finish", edited([](QJsonObject& r) { r[QStringLiteral("finish")] = QStringLiteral("gold"); })},
        {"a bad ink", edited([](QJsonObject& r) { r[QStringLiteral("ink")] = QStringLiteral("red"); })},
        {"no strokes", edited([](QJsonObject& r) { r[QStringLiteral("strokes")] = QJsonArray(); })},
        {"an unknown tool",
         edited([](QJsonObject& r) { editFirstStroke(r, QStringLiteral("tool"), QStringLiteral("brush")); })},
        {"a pen without colour",
         edited([](QJsonObject& r) { editFirstStroke(r, QStringLiteral("color"), QJsonValue::Undefined); })},
        {"a zero width", edited([](QJsonObject& r) { editFirstStroke(r, QStringLiteral("width"), 0); })},
        {"a force above one",
         edited([](QJsonObject& r) { editFirstStroke(r, QStringLiteral("points"), QJsonArray{1, 2, 1.5}); })},
        {"a broken point",
         edited([](QJsonObject& r) { editFirstStroke(r, QStringLiteral("points"), QJsonArray{1, 2}); })},
        {"a text coordinate",
         edited([](QJsonObject& r) {
             // A string where a number belongs must be refused, not converted.
             editFirstStroke(r, QStringLiteral("points"), QJsonArray{QStringLiteral("1"), 2, 1});
         })},
        {"an absurd coordinate",
         edited([](QJsonObject& r) { editFirstStroke(r, QStringLiteral("points"), QJsonArray{1e300, 2, 1}); })},
        {"an overflowing number", nan},
        {"too large", QByteArray(InkStrokeFile::maxBytes + 1, ' ') + good},
    };
    // The unedited bytes must decode, so each refusal below comes from its one change.
    ASSERT_TRUE(InkStrokeFile::decode(good));
    for (const Case& c : cases)
        EXPECT_FALSE(InkStrokeFile::decode(c.bytes)) << c.what;

    // Ink far longer than any signature: a zigzag across a huge span.
    QJsonArray zigzag;
    // The 2000 points alternate between x = -1e6 and x = 1e6, giving 1999 segments of 2e6 each,
    // about 4e9 units of path. That stays under the point limit, so only the length can cause the
    // refusal.
    for (int i = 0; i < 2000; ++i)
        zigzag << (i % 2 ? 1e6 : -1e6) << 100 << 0.5;
    EXPECT_FALSE(InkStrokeFile::decode(
        edited([&](QJsonObject& r) { editFirstStroke(r, QStringLiteral("points"), zigzag); })));

    // More points than any signature has.
    QJsonArray points;
    // The loop runs maxPoints + 1 times, one point past the limit.
    for (qsizetype i = 0; i <= InkStrokeFile::maxPoints; ++i)
        points << 1 << 2 << 0.5;
    EXPECT_FALSE(InkStrokeFile::decode(
        edited([&](QJsonObject& r) { editFirstStroke(r, QStringLiteral("points"), points); })));
}

TEST(InkStrokeFile, ReadsOnlyRegularFilesInsideTheLibrary)
{
    ScopedLibrary library;
    QTemporaryDir outside;
    const QByteArray good = InkStrokeFile::encode(sample());
    // A valid file is planted outside the library, so any read that returned content here would
    // have escaped it.
    QFile planted(outside.filePath(QStringLiteral("planted.strokes")));
    ASSERT_TRUE(planted.open(QIODevice::WriteOnly));
    planted.write(good);
    planted.close();

    // A name that is a path never leaves the library.
    for (const QString& name : {QStringLiteral("../planted.strokes"), outside.filePath(QStringLiteral("planted.strokes")),
                                QString(), QStringLiteral("..")})
        EXPECT_FALSE(InkStrokeFile::read(name)) << name.toStdString();

    // A link out of the library is not followed, a pipe is not waited on,
    // a folder is not a file, and a file past the size bound is not read.
    const QString link = strokesName();
    // The link's name lies inside the library, but its target is the planted file outside.
    ASSERT_TRUE(QFile::link(planted.fileName(), library.filePath(link)));
    EXPECT_FALSE(InkStrokeFile::read(link));
    const QString pipe = strokesName();
    ASSERT_EQ(::mkfifo(QFile::encodeName(library.filePath(pipe)).constData(), 0600), 0);
    EXPECT_FALSE(InkStrokeFile::read(pipe));
    const QString folder = strokesName();
    ASSERT_TRUE(QDir(library.path()).mkdir(folder));
    EXPECT_FALSE(InkStrokeFile::read(folder));
    const QString huge = strokesName();
    // Trailing spaces keep the JSON valid, so only the size bound can refuse this file.
    library.write(huge, good + QByteArray(InkStrokeFile::maxBytes, ' '));
    EXPECT_FALSE(InkStrokeFile::read(huge));
    EXPECT_FALSE(InkStrokeFile::read(strokesName())); // missing

    const QString truncated = strokesName();
    // Dropping the last three bytes breaks the JSON, so read must also fail on content, not only
    // on file kind.
    library.write(truncated, good.left(good.size() - 3));
    EXPECT_FALSE(InkStrokeFile::read(truncated));
}
