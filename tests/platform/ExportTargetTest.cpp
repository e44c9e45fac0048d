/*
 * Tests ExportTarget's naming and the writes through ExportFolder that rely on it. baseName turns
 * any title into a stem without separators, control characters or a leading dot. It cuts first to
 * 120 characters and then to maxStemBytes of UTF-8, never splitting a character. candidate adds
 * -framed, a number from 2 on and the format's extension. The write fixture checks that an
 * existing file, folder or link is never reused or written through, and that a failed write leaves
 * the folder empty.
 */
#include "export/PermissionChecks.h"
#include "imaging/base/PipelineError.h"
#include "platform/ExportFolder.h"
#include "platform/ExportTarget.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBoundaryFinder>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString repeat(const QString& piece, int times)
{
    QString s;
    for (int i = 0; i < times; ++i)
        s += piece;
    return s;
}

// Counts user-perceived characters: each boundary found after the start closes one character, so
// an empty string counts zero.
int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() != -1)
        ++n;
    return n;
}

// Whether `prefix` ends on a boundary of `whole` (no character cut in two).
bool endsOnBoundary(const QString& whole, const QString& prefix)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    finder.setPosition(prefix.size());
    // The boundary check only has meaning when prefix really is the start of whole, hence
    // startsWith as well.
    return whole.startsWith(prefix) && finder.isAtBoundary();
}

struct NameCase {
    const char* label;
    QString name;
    QString expected; // empty: checked by the length rules only
};

class BaseName : public testing::TestWithParam<NameCase> {};

TEST_P(BaseName, IsSafeAndCutOnCharacterBoundaries)
{
    const NameCase& c = GetParam();
    // Every case, with or without an expected stem, must meet the length and character rules
    // below.
    const QString base = ExportTarget::baseName(c.name);
    if (!c.expected.isEmpty()) {
        EXPECT_EQ(base, c.expected);
    }
    EXPECT_LE(base.toUtf8().size(), ExportTarget::maxStemBytes);
    EXPECT_FALSE(base.isEmpty());
    EXPECT_FALSE(base.startsWith(u'.'));
    for (const QChar ch : base) {
        EXPECT_NE(ch, u'/');
        // Other_Control covers the newline, tab and DEL of the controls case.
        EXPECT_NE(ch.category(), QChar::Other_Control);
    }
    // The whole file name stays inside Linux's 255 bytes even with a number.
    EXPECT_LE(ExportTarget::candidate(c.name, ExportFormat::png, 99999).toUtf8().size(), 255);
}

const QString ascii130 = repeat(QStringLiteral("abcdefghij"), 13);
const QString cjk300 = repeat(QStringLiteral("照片"), 150);
const QString family = QStringLiteral("👨‍👩‍👧‍👦"); // one character of 25 bytes
const QString accented = QStringLiteral("e\u0301");  // one character, two code points

// The byte cuts are traced through the cases. cjk300 has 3 bytes per character, so 66 fit in 198
// bytes where 67 would make 201. Ten 25-byte families cut to 8, which is 200 bytes. accents130 is
// first cut to 120 characters of 3 bytes each, then to 66 of them, 198 bytes. A lone surrogate
// becomes an underscore, and a leading dot gets one put in front of it.
INSTANTIATE_TEST_SUITE_P(
    Names, BaseName,
    testing::Values(NameCase{"separators", QStringLiteral("IMG:0042/a"), QStringLiteral("IMG_0042_a")},
                    NameCase{"backslash", QStringLiteral("a\\b"), QStringLiteral("a_b")},
                    NameCase{"empty", QString(), QStringLiteral("Photo")},
                    NameCase{"onlySlashes", QStringLiteral("///"), QStringLiteral("___")},
                    NameCase{"ascii130", ascii130, ascii130.left(120)},
                    NameCase{"controls", QStringLiteral("a\nb\tc\u007f"), QStringLiteral("a_b_c_")},
                    NameCase{"hidden", QStringLiteral(".profile"), QStringLiteral("_.profile")},
                    NameCase{"dotDot", QStringLiteral(".."), QStringLiteral("_..")},
                    NameCase{"cjk", QStringLiteral("东京夜景"), QStringLiteral("东京夜景")},
                    NameCase{"cjk300", cjk300, cjk300.left(66)}, // 3 bytes each: 198 bytes
                    NameCase{"emoji", repeat(family, 10), repeat(family, 8)}, // 8 × 25 = 200 bytes
                    NameCase{"accents130", repeat(accented, 130), repeat(accented, 66)},
                    NameCase{"loneSurrogate", QString(QChar(0xD800)) + QStringLiteral("x"),
                             QStringLiteral("_x")}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST(ExportTargetName, CutsAfter120CharactersThenAt200Bytes)
{
    // 120 accented letters are 360 bytes: the byte cut comes second and
    // still never splits a letter from its accent.
    const QString name = repeat(QStringLiteral("é"), 60) + repeat(accented, 70);
    // 60 precomposed é of 2 bytes and 70 e-plus-accent of 3 bytes are 130 characters and 330
    // bytes. With 200 bytes the cut keeps 120 + 26 × 3 = 198 bytes, since one more accented e
    // would pass the limit.
    const QString base = ExportTarget::baseName(name);
    EXPECT_TRUE(endsOnBoundary(name, base));
    EXPECT_LE(graphemeCount(base), 120);
    // Since the widest character here is 3 bytes, a cut that keeps as much as fits ends within
    // three bytes of the limit.
    EXPECT_GT(base.toUtf8().size(), ExportTarget::maxStemBytes - 3);
}

TEST(ExportTargetName, NumbersFromTwoWithTheFormatsExtension)
{
    // Number 1 adds no suffix; 2 and up are appended after -framed.
    EXPECT_EQ(ExportTarget::candidate(QStringLiteral("Photo"), ExportFormat::jpeg, 1), QStringLiteral("Photo-framed.jpg"));
    EXPECT_EQ(ExportTarget::candidate(QString(), ExportFormat::jpeg, 3), QStringLiteral("Photo-framed-3.jpg"));
    EXPECT_EQ(ExportTarget::candidate(QStringLiteral("a:b"), ExportFormat::png, 2), QStringLiteral("a_b-framed-2.png"));
}

class ExportTargetWrite : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        source = outside.filePath(QStringLiteral("source.jpg"));
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(payload);
    }

    // Each call builds a fresh ExportFolder, so numbering comes only from what is already on disk.
    QString write(const QString& name, ExportFormat format = ExportFormat::jpeg)
    {
        return ExportFolder(folder.path()).write(source, name, format);
    }
    QByteArray read(const QString& path) const
    {
        QFile file(path);
        // An unreadable file reads as empty, which never equals payload.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void touch(const QString& name, const QByteArray& bytes = "keep")
    {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    const QByteArray payload = QByteArray(200000, 'x') + "end";
    QTemporaryDir folder;
    QTemporaryDir outside;
    QString source;
};

TEST_F(ExportTargetWrite, TakesTheNextFreeNumberAndNeverOverwrites)
{
    touch(QStringLiteral("Photo-framed.jpg"));
    touch(QStringLiteral("Photo-framed-2.jpg"));
    const QString written = write(QString());
    // -framed and -framed-2 exist, so 3 is the next free number.
    EXPECT_EQ(written, folder.filePath(QStringLiteral("Photo-framed-3.jpg")));
    EXPECT_EQ(read(written), payload);
    EXPECT_EQ(read(folder.filePath(QStringLiteral("Photo-framed.jpg"))), "keep");
    EXPECT_EQ(read(folder.filePath(QStringLiteral("Photo-framed-2.jpg"))), "keep");
    // The same photo again gets the number after.
    EXPECT_EQ(write(QStringLiteral("Photo")), folder.filePath(QStringLiteral("Photo-framed-4.jpg")));
}

TEST_F(ExportTargetWrite, AFolderOfTheSameNameIsSkipped)
{
    // A directory holding the first candidate name is skipped the same as a file.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("東京-framed.png")));
    EXPECT_EQ(write(QStringLiteral("東京"), ExportFormat::png), folder.filePath(QStringLiteral("東京-framed-2.png")));
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("東京-framed.png"))).isDir());
}

TEST_F(ExportTargetWrite, ASymbolicLinkAtTheNameIsNeverWrittenThrough)
{
    const QString victim = outside.filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("precious");
    }
    const QString dangling = outside.filePath(QStringLiteral("not-yet"));
    // A link to a real file: writing through it would overwrite victim.
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(),
                        QFile::encodeName(folder.filePath(QStringLiteral("a-framed.jpg"))).constData()),
              0);
    // A dangling link: creating a file through it would make not-yet outside the folder.
    ASSERT_EQ(::symlink(QFile::encodeName(dangling).constData(),
                        QFile::encodeName(folder.filePath(QStringLiteral("a-framed-2.jpg"))).constData()),
              0);

    // Both link names count as taken, so the file goes to -3 and the victim, the dangling target
    // and the link stay as they were.
    EXPECT_EQ(write(QStringLiteral("a")), folder.filePath(QStringLiteral("a-framed-3.jpg")));
    EXPECT_EQ(read(victim), "precious");
    EXPECT_FALSE(QFileInfo::exists(dangling));
    EXPECT_TRUE(QFileInfo(folder.filePath(QStringLiteral("a-framed.jpg"))).isSymLink());
}

TEST_F(ExportTargetWrite, AFailedWriteLeavesNothingBehind)
{
    const ScopedPermissionChecks permissions;
    // 0555 removes write permission on the folder, so no file can be created in it.
    ASSERT_EQ(::chmod(QFile::encodeName(folder.path()).constData(), 0555), 0);
    EXPECT_THROW(write(QStringLiteral("a")), FileSystemError);
    ::chmod(QFile::encodeName(folder.path()).constData(), 0755);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());

    // A source that cannot be read is reported, not written as an empty file.
    source = outside.filePath(QStringLiteral("gone.jpg"));
    EXPECT_THROW(write(QStringLiteral("b")), FileSystemError);
    EXPECT_TRUE(QDir(folder.path()).isEmpty());
}

} // namespace
