#pragma once

#include "document/PhotoItem.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>

// A batch of photos for the export commands: `copies` photos imported from
// `photos` in turn into a library folder of its own, named "photo 1", "photo 2", ...
class BenchBatch {
public:
    BenchBatch(const QStringList& photos, int copies);
    ~BenchBatch();
    BenchBatch(const BenchBatch&) = delete;
    BenchBatch& operator=(const BenchBatch&) = delete;

    const QList<PhotoItem>& items() const { return items_; }

private:
    QTemporaryDir library_;
    QList<PhotoItem> items_;
};
