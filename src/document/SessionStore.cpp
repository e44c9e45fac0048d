#include "document/SessionStore.h"

#include "core/FutureCallback.h"
#include "document/AppLanguage.h"
#include "document/DocumentJson.h"
#include "document/LibraryCleanup.h"
#include "document/LibraryPaths.h"
#include "document/PreviewSource.h"
#include "document/SessionWriter.h"
#include "document/UniqueIds.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace {

const QString sessionFileName = QStringLiteral("session.json");

QString saveFailureText()
{
    return AppLanguage::text("无法保存本次编辑，请检查设备剩余空间。",
                             "Could not save your edits. Check available device storage.",
                             "Impossible d’enregistrer vos modifications. Vérifiez l’espace de stockage.");
}

QString brokenSessionKeptText(const QString& keptName)
{
    return AppLanguage::text(QStringLiteral("无法打开上次的编辑，已将其保留为资料库文件夹中的“%1”。"),
                             QStringLiteral("Could not open your last session. It was kept as “%1” in the library folder."),
                             QStringLiteral("Impossible d’ouvrir votre dernière session. Elle a été conservée sous « %1 » "
                                            "dans le dossier de la bibliothèque."))
        .arg(keptName);
}

QString brokenSessionUntouchedText()
{
    return AppLanguage::text("无法打开上次的编辑。它保持原样，在能将其移到一旁之前，本次编辑无法保存。",
                             "Could not open your last session. It was left untouched, and your edits cannot be saved "
                             "until it can be set aside.",
                             "Impossible d’ouvrir votre dernière session. Elle a été laissée intacte et vos "
                             "modifications ne pourront pas être enregistrées tant qu’elle ne pourra pas être mise de côté.");
}

// A file name that is not one plain component inside the library folder
// counts as missing: it is dropped rather than ever resolved.
void dropForeignFileName(std::optional<QString>& name)
{
    if (name && !LibraryPaths::isPlainFileName(*name))
        name.reset();
}

void repairLoadedSettings(FrameSettings& settings)
{
    dropForeignFileName(settings.backgroundFile);
    dropForeignFileName(settings.handwritingFile);
    settings.dropUndefinedLayers();
    for (TextLayer& layer : settings.layers)
        dropForeignFileName(layer.imageFile);
    settings.normalize();
}

bool photoFileExists(const PhotoItem& photo)
{
    const std::optional<QString> path = LibraryPaths::resolve(photo.file);
    return path && QFileInfo::exists(*path);
}

const PhotoItem* findPhoto(const QList<PhotoItem>& photos, const std::optional<QUuid>& id)
{
    if (!id)
        return nullptr;
    const auto it = std::find_if(photos.cbegin(), photos.cend(), [&](const PhotoItem& p) { return p.id == *id; });
    return it == photos.cend() ? nullptr : &*it;
}

// Read like every library file: a FIFO or link named "session.json" is a
// session that cannot be read, never a wait; so is a file too large to be
// one of ours, which is not read at all.
std::optional<Session> readSessionFile()
{
    const std::optional<RegularFile> file = LibraryPaths::open(sessionFileName);
    if (!file || file->size() > DocumentJson::maxSessionBytes)
        return std::nullopt;
    return DocumentJson::decodeSession(file->readAll());
}

// Moves an unreadable session file to "session.broken-<timestamp>.json" so
// that no later save replaces it. Returns the new name.
std::optional<QString> setBrokenSessionAside()
{
    QDir folder(LibraryPaths::root());
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 1; n < 100; ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral("-%1").arg(n);
        const QString name = QStringLiteral("session.broken-%1%2.json").arg(stamp, suffix);
        const QFileInfo target(folder.filePath(name));
        if (target.exists() || target.isSymLink())
            continue;
        if (folder.rename(sessionFileName, name))
            return name;
        return std::nullopt;
    }
    return std::nullopt;
}

// Deletes every library file no session names: only when there is no
// session file, and never what a set-aside session may name.
void removeOrphans()
{
    const QString root = LibraryPaths::root();
    LibraryCleanup::removeUnused(LibraryCleanup::candidates(root), {}, root);
}

} // namespace

SessionStore::SessionStore(bool enabled, std::chrono::milliseconds saveDelay, SessionStoreHooks hooks)
    : state_(enabled ? State::fresh : State::off)
    , hooks_(std::move(hooks))
    , saveDelay_(saveDelay)
{
    saveTimer_.setSingleShot(true);
    saveTimer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&saveTimer_, &QTimer::timeout, &context_, [this] { firePendingSave(); });
    if (!enabled)
        return;
    // An edit made just before quitting is kept: whatever ends the
    // application (a signal, its last window closing), a save still waiting
    // is written here, before the event loop returns, and nowhere else.
    if (QCoreApplication* app = QCoreApplication::instance())
        QObject::connect(app, &QCoreApplication::aboutToQuit, &context_, [this] { flush(); });
}

SessionStore::~SessionStore()
{
    flush();
}

SessionStore::State SessionStore::state() const { return state_; }

// ---- opening ------------------------------------------------------------------

std::optional<Session> SessionStore::open()
{
    if (state_ == State::off)
        return std::nullopt;
    const QFileInfo info(QDir(LibraryPaths::root()).filePath(sessionFileName));
    if (!info.exists() && !info.isSymLink()) {
        // Nothing to restore. Library files found now are copies of a
        // first import that ended before any session named them.
        removeOrphans();
        return std::nullopt;
    }
    std::optional<Session> stored = readSessionFile();
    if (!stored) {
        keepBrokenSession();
        return std::nullopt;
    }
    state_ = State::restored;
    cleanupCandidates_ = LibraryCleanup::candidates(LibraryPaths::root());
    return repaired(std::move(*stored));
}

Session SessionStore::repaired(Session stored)
{
    Session session;
    for (const PhotoItem& photo : std::as_const(stored.photos)) {
        if (photoFileExists(photo))
            session.photos.append(photo);
    }
    renewRepeatedIds(session.photos);
    session.presets = std::move(stored.presets);
    renewRepeatedIds(session.presets);
    session.lastStyle = std::move(stored.lastStyle);
    if (!session.lastStyle) {
        if (const PhotoItem* selected = findPhoto(session.photos, stored.selected))
            session.lastStyle = selected->settings;
    }
    if (session.lastStyle)
        repairLoadedSettings(*session.lastStyle);
    for (PhotoItem& photo : session.photos) {
        repairLoadedSettings(photo.settings);
        // Read again from the file later; until then the size is unknown.
        if (!PreviewSource::isUsableSize(photo.width, photo.height)) {
            photo.width = 0;
            photo.height = 0;
        }
    }
    for (SavedPreset& preset : session.presets)
        repairLoadedSettings(preset.settings);
    if (findPhoto(session.photos, stored.selected))
        session.selected = stored.selected;
    else if (!session.photos.isEmpty())
        session.selected = session.photos.first().id;
    return session;
}

// A session file that exists but cannot be read is the user's work in a
// form we do not understand: it is kept, never overwritten, and no file it
// may name is deleted in this run.
void SessionStore::keepBrokenSession()
{
    if (const std::optional<QString> kept = setBrokenSessionAside()) {
        state_ = State::brokenSetAside;
        hooks_.notify(brokenSessionKeptText(*kept));
    } else {
        state_ = State::brokenInPlace;
        hooks_.notify(brokenSessionUntouchedText());
    }
}

bool SessionStore::cleanupAllowed() const
{
    return state_ == State::fresh || state_ == State::restored;
}

// ---- saving -------------------------------------------------------------------

void SessionStore::scheduleSave(bool debounce)
{
    if (state_ == State::off)
        return;
    saveTimer_.stop();
    pendingSave_.reset();
    // Numbers come from the writer, so they keep growing across models.
    const int revision = saveRevision_ = SessionWriter::shared().issueRevision();
    // Whatever is referenced now may be deleted later, once nothing refers to it.
    cleanupCandidates_.unite(hooks_.retainedFiles());
    PendingSave save{hooks_.session(), revision};
    if (debounce) {
        pendingSave_ = std::move(save);
        saveTimer_.start(saveDelay_);
    } else {
        dispatchSave(save);
    }
}

void SessionStore::flush()
{
    saveTimer_.stop();
    firePendingSave();
    saveInFlight_.waitForFinished();
    completeSave(saveInFlight_, saveInFlightRevision_);
}

void SessionStore::firePendingSave()
{
    if (std::optional<PendingSave> save = std::exchange(pendingSave_, std::nullopt))
        dispatchSave(*save);
}

void SessionStore::dispatchSave(const PendingSave& save)
{
    if (state_ == State::brokenInPlace) {
        const std::optional<QString> kept = setBrokenSessionAside();
        if (!kept) {
            finishSave(false, save.revision);
            return;
        }
        state_ = State::brokenSetAside;
        hooks_.notify(brokenSessionKeptText(*kept));
    }
    const int revision = save.revision;
    saveInFlight_ = SessionWriter::shared().save(save.session, revision);
    saveInFlightRevision_ = revision;
    saveInFlightHandled_ = false;
    onFinished(&context_, saveInFlight_, [this, revision](const QFuture<bool>& done) { completeSave(done, revision); });
}

// Handles a finished save once, whether the writer's notification or a
// flush gets there first.
void SessionStore::completeSave(const QFuture<bool>& done, int revision)
{
    if (revision == saveInFlightRevision_) {
        if (saveInFlightHandled_)
            return;
        saveInFlightHandled_ = true;
    }
    finishSave(done.resultCount() > 0 && done.result(), revision);
}

void SessionStore::finishSave(bool written, int revision)
{
    if (saveRevision_ != revision)
        return; // overtaken by a newer save
    if (!written) {
        hooks_.notify(saveFailureText());
        return;
    }
    if (!cleanupAllowed())
        return;
    const QSet<QString> removed =
        LibraryCleanup::removeUnused(cleanupCandidates_, hooks_.retainedFiles(), LibraryPaths::root());
    cleanupCandidates_.subtract(removed);
}
