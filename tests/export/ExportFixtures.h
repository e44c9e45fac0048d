#pragma once

#include "document/PhotoItem.h"

#include <QList>

class ImagePipeline;
class ScopedLibrary;

namespace ExportFixtures {

// `n` small real photos in `library`, each a different size and colour,
// inspected by `pipeline` and named "photo 1", "photo 2", …
QList<PhotoItem> photos(ImagePipeline& pipeline, const ScopedLibrary& library, int n);

} // namespace ExportFixtures
