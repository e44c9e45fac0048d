#pragma once

// Turns SIGTERM and SIGINT (the desktop session ending, Ctrl+C in a terminal)
// into QCoreApplication::quit(), so the application leaves its event loop the
// normal way and writes pending work on aboutToQuit instead of dying mid-edit.
namespace TerminationSignals {

// Call once, after the QCoreApplication exists, on its thread. Later calls do
// nothing. Returns false when the bridge could not be set up.
bool install();

} // namespace TerminationSignals
