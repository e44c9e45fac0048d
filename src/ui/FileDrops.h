#pragma once

class QDropEvent;

namespace FileDrops {

// Takes a drop of files as a copy, whatever the source proposed: a source
// that honours a move would delete the user's originals. False (and the
// drop untouched) when the source cannot copy.
bool acceptAsCopy(QDropEvent* event);

} // namespace FileDrops
