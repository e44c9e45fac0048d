#pragma once

#include <QUrl>

#include <functional>

class QObject;

// Hands an address (a file, a folder, a web page) to the desktop's opener:
// xdg-open, else `gio open`, which start the application the desktop chose
// for it. Only the opener's success (exit code 0) counts as opened: an opener
// may give up after seconds (no handler, no file manager), or wait for the
// application it started; it is waited for in the background however long
// that takes.
namespace DesktopOpener {

// `failed` runs at most once, on `context`'s thread and only while `context`
// lives, when no opener is installed, it cannot start, or it ends without
// success. The opener belongs to the application, so closing the screen
// that asked never ends what it opened.
void open(const QUrl& address, QObject* context, std::function<void()> failed);

// Tests see the address instead of an opener running; the handler says
// whether it opened.
void setHandlerForTesting(std::function<bool(const QUrl& address)> handler);

} // namespace DesktopOpener
