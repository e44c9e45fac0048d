#pragma once

// Assistive technology sees the canvas as one container, "editor-canvas",
// whose handles stay separate elements: the photo ("Photo, drag to
// position") and each shown text or logo layer, named by its text.
namespace CanvasAccessibility {

// Installs the factory that builds the canvas's accessible interface; once
// per process, before the first canvas is shown.
void install();

} // namespace CanvasAccessibility
