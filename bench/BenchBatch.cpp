/*
 * Imports copies photos, cycling through photos by index modulo its count, into a temporary
 * library that is the library root for the batch's lifetime; the destructor clears that root
 * again.
 */
#include "BenchBatch.h"

#include "document/LibraryPaths.h"
#include "imaging/decode/ImportedFile.h"
#include "imaging/pipeline/ImagePipeline.h"

BenchBatch::BenchBatch(const QStringList& photos, int copies)
{
    LibraryPaths::setRootForTesting(library_.path());
    ImagePipeline& pipeline = ImagePipeline::shared();
    for (int i = 0; i < copies; ++i) {
        PhotoItem item = pipeline.inspectNow(ImportedFile::receive(photos[i % photos.size()]));
        item.name = QStringLiteral("photo %1").arg(i + 1);
        items_ << item;
    }
}

BenchBatch::~BenchBatch()
{
    LibraryPaths::setRootForTesting(QString());
}
