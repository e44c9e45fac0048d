#pragma once

#include <QStringList>

#include <functional>

class QDragEnterEvent;
class QDropEvent;
class QMimeData;
class QWidget;

// Where the studio's new photos come from on the desktop: a file dialog of
// images opened on the Pictures folder, and image files dropped on it.
namespace CollageFileSource {

// Opens the window-modal image file dialog; `chosen` receives the files in
// the order the dialog returns them, and is not called on Cancel.
void choose(QWidget* parent, std::function<void(const QStringList&)> chosen);

// The local image files among dropped data (by extension), in drop order.
QStringList imageFiles(const QMimeData* data);

// Accepts a drag that carries image files (and `allowed` holds), else ignores it.
void offer(QDragEnterEvent* event, bool allowed = true);
// The image files of a drop, accepting it when there are any.
QStringList take(QDropEvent* event);

} // namespace CollageFileSource
