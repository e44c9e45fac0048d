#include "collage/studio/CollageFileSource.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

// Dropped photos are copied into the set: a drop is never taken as a move,
// which a file manager would answer by deleting the originals.
TEST(CollageFileSource, DropsAreTakenOnlyAsCopies)
{
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("a.jpg"));
    QFile(photo).open(QIODevice::WriteOnly);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(photo)});

    struct Case {
        Qt::DropActions possible;
        Qt::DropAction proposed;
        bool taken;
    } cases[] = {
        {Qt::CopyAction | Qt::MoveAction, Qt::MoveAction, true},
        {Qt::CopyAction, Qt::CopyAction, true},
        {Qt::MoveAction, Qt::MoveAction, false},
    };
    for (const Case& c : cases) {
        QDropEvent drop(QPointF(5, 5), c.possible, &data, Qt::LeftButton, {});
        drop.setDropAction(c.proposed);
        const QStringList files = CollageFileSource::take(&drop);
        EXPECT_EQ(!files.isEmpty(), c.taken) << int(c.possible);
        if (c.taken) {
            EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
            EXPECT_TRUE(drop.isAccepted());
        } else {
            EXPECT_FALSE(drop.isAccepted());
        }
    }
}
