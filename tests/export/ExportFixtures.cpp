#include "export/ExportFixtures.h"

#include "imaging/ImagePipeline.h"
#include "imaging/ImagingFixtures.h"
#include "support/TestSupport.h"

namespace ExportFixtures {

QList<PhotoItem> photos(ImagePipeline& pipeline, const ScopedLibrary& library, int n)
{
    QList<PhotoItem> items;
    for (int i = 0; i < n; ++i) {
        QImage image(320 + 30 * i, 220, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(37 * i % 360, 190, 210));
        const QString path = library.write(QStringLiteral("p%1.jpg").arg(i), ImagingFixtures::encode(image, "jpeg", 90));
        PhotoItem item = pipeline.inspectNow(ImportedFile{path});
        item.name = QStringLiteral("photo %1").arg(i + 1);
        items.append(item);
    }
    return items;
}

} // namespace ExportFixtures
