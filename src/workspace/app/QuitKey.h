#pragma once

class QWidget;

// Ctrl+Q, the desktop's quit key, from any window of the editor: the window
// itself, and its sheets, studios, alerts and file dialogs, whose modality
// keeps a shortcut of the window from ever firing.
namespace QuitKey {

// Ctrl+Q pressed in `window` or in a window it owns closes `window` (which
// asks about unsaved work and writes the session as its own close does).
void install(QWidget* window);

} // namespace QuitKey
