#include "document/QtTranslations.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "ui/dialogs/PhotoChooser.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

#include <gtest/gtest.h>

// Qt's own file dialog (no desktop chooser) opened at 625×412 with its size
// and type columns cut ("727…KiB") and the sidebar's French names elided. Read
// here from the dialog as it shows: every cell's text needs no more than its
// column, every sidebar name no more than the sidebar.

namespace {

class FileDialogFitTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QtTranslations::apply(AppLanguage::current()));
        // Photos of about 727 KiB, a folder and a long-named photo.
        for (const char* name : {"IMG_2041.jpg", "IMG_2042.jpg", "Panorama du port, soir.png"}) {
            QFile photo(folder_.filePath(QString::fromUtf8(name)));
            ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
            ASSERT_TRUE(photo.resize(744755));
        }
        ASSERT_TRUE(QDir(folder_.path()).mkdir(QStringLiteral("Vacances d’été")));
    }
    void TearDown() override { QtTranslations::apply(AppLanguage::en); }

    ScopedLanguage language{QString::fromLatin1(GetParam())};
    QTemporaryDir folder_;
};

} // namespace

TEST_P(FileDialogFitTest, QtsOwnDialogShowsItsColumnsAndSidebarWhole)
{
    std::unique_ptr<QFileDialog> dialog(PhotoChooser::create(nullptr, true));
    dialog->setDirectory(folder_.path());
    dialog->open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    ASSERT_NE(view, nullptr) << "Qt's own dialog, as without a desktop chooser";
    ASSERT_NE(sidebar, nullptr);
    dialog->setViewMode(QFileDialog::Detail);
    const QModelIndex root = view->rootIndex();
    ASSERT_TRUE(waitUntil([&] { return view->model()->rowCount(root) == 4; }));
    QTest::qWait(200); // the folder's sizes and types, and the columns fitted to them

    const QScreen* screen = dialog->screen();
    EXPECT_LE(dialog->width(), screen->availableGeometry().width());
    EXPECT_LE(dialog->height(), screen->availableGeometry().height());

    QHeaderView* header = view->header();
    int after = 0;
    for (int column = 1; column < header->count(); ++column) {
        const QString title = view->model()->headerData(column, Qt::Horizontal).toString();
        EXPECT_LE(header->sectionSizeHint(column), header->sectionSize(column)) << title.toStdString();
        for (int row = 0; row < view->model()->rowCount(root); ++row) {
            const QModelIndex cell = view->model()->index(row, column, root);
            EXPECT_LE(view->sizeHintForIndex(cell).width(), view->columnWidth(column))
                << title.toStdString() << ": \"" << cell.data().toString().toStdString() << "\" is cut";
        }
        after += header->sectionSize(column);
    }
    // Every column shows without scrolling sideways, beside a name column
    // of a useful width.
    const int nameWidth = view->viewport()->width() - after;
    EXPECT_GE(nameWidth, view->fontMetrics().horizontalAdvance(QStringLiteral("IMG_2041.jpg")) + 40);

    const QAbstractItemModel* places = sidebar->model();
    ASSERT_GT(places->rowCount(sidebar->rootIndex()), 0);
    for (int row = 0; row < places->rowCount(sidebar->rootIndex()); ++row) {
        const QModelIndex place = places->index(row, 0, sidebar->rootIndex());
        EXPECT_LE(sidebar->sizeHintForIndex(place).width(), sidebar->viewport()->width())
            << "\"" << place.data().toString().toStdString() << "\" is cut";
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, FileDialogFitTest, ::testing::Values("fr", "en", "zh"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
