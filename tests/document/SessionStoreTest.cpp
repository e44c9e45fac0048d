#include "document/DocumentJson.h"
#include "document/LibraryPaths.h"
#include "document/SessionStore.h"
#include "support/EditorFixtures.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using namespace std::chrono_literals;
using State = SessionStore::State;

// A store over the library folder, saving `state` and collecting its notices.
struct StoreFixture {
    Session state;
    QStringList notices;

    std::unique_ptr<SessionStore> open(bool enabled)
    {
        return std::make_unique<SessionStore>(
            enabled, 10ms,
            SessionStoreHooks{[this] { return state; }, [] { return QSet<QString>(); },
                              [this](const QString& text) { notices.append(text); }});
    }
};

const QByteArray garbage("\x89PNG garbage \x00\x01", 16);

// What opening finds decides what the store may do for the rest of the run.
TEST(SessionStore, OpeningDecidesTheStateAndNeverReadsWhenOff)
{
    struct Case {
        const char* name;
        bool enabled;
        std::optional<QByteArray> sessionFile; // nothing: no file at all
        State state;
        bool restored;
        int keptAside;
    };
    const PhotoItem photo = makePhoto(QStringLiteral("A"));
    const QByteArray valid = *DocumentJson::encodeSession(Session{{photo}, photo.id, {}, std::nullopt});
    const Case cases[] = {
        {"first start", true, std::nullopt, State::fresh, false, 0},
        {"readable", true, valid, State::restored, true, 0},
        {"unreadable", true, garbage, State::brokenSetAside, false, 1},
        {"off leaves an unreadable file alone", false, garbage, State::off, false, 0},
        {"off reads nothing", false, valid, State::off, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedLibrary library;
        library.write(photo.file, "image bytes");
        if (c.sessionFile)
            library.write(QStringLiteral("session.json"), *c.sessionFile);
        StoreFixture fixture;
        const auto store = fixture.open(c.enabled);
        const std::optional<Session> opened = store->open();

        EXPECT_EQ(store->state(), c.state);
        ASSERT_EQ(opened.has_value(), c.restored);
        if (opened) {
            EXPECT_EQ(opened->selected, photo.id);
        }
        EXPECT_EQ(brokenSessionCopies(library.path()).size(), c.keptAside);
        EXPECT_EQ(fixture.notices.size(), c.keptAside);
        if (c.sessionFile && c.keptAside == 0) {
            EXPECT_EQ(fileBytes(library.filePath(QStringLiteral("session.json"))), *c.sessionFile);
        }
    }
}

// An unreadable session that cannot be moved is never overwritten: every
// save fails with a notice until it can be set aside, then saves go ahead.
TEST(SessionStore, UnreadableSessionThatCannotBeSetAsideHoldsBackEverySave)
{
    SmallDisk disk;
    SKIP_UNLESS_MOUNTED(disk);
    LibraryPaths::setRootForTesting(disk.path());
    const ScopedLanguage english(QStringLiteral("en"));
    const QString sessionPath = disk.filePath(QStringLiteral("session.json"));
    {
        QFile file(sessionPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(garbage);
    }
    ASSERT_TRUE(disk.setReadOnly(true));
    StoreFixture fixture;
    fixture.state.photos = {makePhoto(QStringLiteral("new"))};
    const auto store = fixture.open(true);

    EXPECT_EQ(store->open(), std::nullopt);
    EXPECT_EQ(store->state(), State::brokenInPlace);
    store->scheduleSave(false);
    store->flush();
    EXPECT_EQ(store->state(), State::brokenInPlace);
    EXPECT_EQ(fixture.notices,
              (QStringList{QStringLiteral("Could not open your last session. It was left untouched, and your edits "
                                          "cannot be saved until it can be set aside."),
                           QStringLiteral("Could not save your edits. Check available device storage.")}));

    ASSERT_TRUE(disk.setReadOnly(false));
    fixture.notices.clear();
    store->scheduleSave(false);
    store->flush();
    EXPECT_EQ(store->state(), State::brokenSetAside);
    const QStringList kept = brokenSessionCopies(disk.path());
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(fileBytes(disk.filePath(kept.first())), garbage);
    EXPECT_EQ(fixture.notices,
              QStringList{QStringLiteral("Could not open your last session. It was kept as “%1” in the library folder.")
                              .arg(kept.first())});
    const std::optional<Session> written = DocumentJson::decodeSession(fileBytes(sessionPath));
    ASSERT_TRUE(written.has_value());
    ASSERT_EQ(written->photos.size(), 1);
    EXPECT_EQ(written->photos.first().name, QStringLiteral("new"));
    LibraryPaths::setRootForTesting(QString());
}

} // namespace
