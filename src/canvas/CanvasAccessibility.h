#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// Assistive technology sees the canvas as one container, "editor-canvas",
// whose handles stay separate elements: the photo ("Photo, drag to
// position") and each shown text or logo layer, named by its text.
namespace CanvasAccessibility {

// Installs the factory that builds the canvas's accessible interface; once
// per process, before the first canvas is shown.
void install();

// The factory itself (for CanvasView objects; null for anything else).
QAccessibleInterface* factory(const QString& className, QObject* object);

} // namespace CanvasAccessibility
