#pragma once

#include "core/ExportFormat.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// The renders an export writes into the private temporary "Exports" folder
// before they go into the chosen folder or Pictures, and their clean-up.
// A process marks that folder as in use (FolderLock) when it first writes a
// render there, and keeps it marked until it ends: a running Tavelo may
// still need its renders (a batch waiting to go in, a share dialog), while
// those of a process that was killed are nobody's.
namespace TemporaryRenders {

// Where a render older than this is nobody's, even where no lock tells.
inline constexpr std::chrono::hours abandonedAfter{24};

// Where to write renders (TemporaryFolder::exports()), marked as in use by
// this process from now on. Nothing when no private folder can be had.
std::optional<QString> folder();

// A new render's name: "Tavelo-", 8 hexadecimal digits, ".jpg" or ".png".
QString newName(ExportFormat format);

// A render's name, or that of the temporary file a render is written
// through (DurableFile's "." + name + "." + random part + ".tmp").
bool isRenderName(const QString& name);

// Removes from `folder` the renders (regular files, never links or
// folders) last modified before `cutOff`. Best effort.
void removeOlderThan(const QString& folder, const QDateTime& cutOff);

// The start-up clean-up of the existing temporary "Exports" folder (or of
// `folder`): unless a running Tavelo holds it, the renders not modified for
// `settled` go. Where the file system keeps no locks, only those older than
// `abandonedAfter`.
void cleanUp(std::chrono::seconds settled);
void cleanUp(const QString& folder, std::chrono::seconds settled);

} // namespace TemporaryRenders
