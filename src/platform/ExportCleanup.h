#pragma once

#include <QFuture>
#include <QString>
#include <QStringList>

#include <chrono>

// The folders exports write into, remembered (in the user defaults) while a
// run writes there, so that a start after a crash knows where a killed
// export may have left staged files or a batch half moved in.
namespace ExportCleanup {

// On the GUI thread; written to disk at once, before the run writes a file.
void remember(const QString& folder);
void forget(const QString& folder);
QStringList remembered();

// The start-up clean-up (ExportFolder::cleanUp) of the Pictures folder and
// of every remembered folder, in the background; a folder is forgotten once
// nothing of ours is left there. Renders killed exports left in the
// temporary folder go too (TemporaryRenders::cleanUp). Call on the GUI thread.
QFuture<void> atStartup(std::chrono::seconds settled = std::chrono::seconds(30));

} // namespace ExportCleanup
