#include "platform/widgets/FileDialogFit.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QListView>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTreeView>

#include <algorithm>

namespace {

// Columns of Qt's file view after the name.
constexpr int sizeColumn = 1;
constexpr int typeColumn = 2;
constexpr int dateColumn = 3;

// The part of the screen a dialog may take.
constexpr double screenShare = 0.9;
constexpr int preferredHeight = 560;

// Texts the columns show, so they are sized before the folder has loaded.
QStringList samples(int column)
{
    const QLocale locale = QLocale::system();
    switch (column) {
    case sizeColumn: {
        QStringList texts;
        for (const qint64 unit : {qint64(1) << 10, qint64(1) << 20, qint64(1) << 30})
            texts << locale.formattedDataSize(unit * 1023 + unit * 9 / 10) << locale.formattedDataSize(1023);
        return texts;
    }
    case typeColumn: {
        QStringList texts;
        const QMimeDatabase types;
        for (const char* name : {"inode/directory", "image/jpeg", "image/png", "image/heif", "image/webp", "image/tiff"})
            texts << types.mimeTypeForName(QString::fromLatin1(name)).comment();
        return texts;
    }
    case dateColumn:
        return {locale.toString(QDateTime(QDate(2028, 12, 28), QTime(23, 58)), QLocale::ShortFormat)};
    default:
        return {};
    }
}

int widthOf(const QTreeView* view, const QString& text)
{
    // The item delegate's margins on either side of the text.
    const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
    return view->fontMetrics().horizontalAdvance(text) + 2 * margin + 2;
}

// The widest cell of `column` among the rows a view measures (as a header
// fitting its contents does).
int contentWidth(const QTreeView* view, int column)
{
    const QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    const int rows = std::min(model->rowCount(root), view->header()->resizeContentsPrecision());
    int widest = 0;
    for (int row = 0; row < rows; ++row)
        widest = std::max(widest, view->sizeHintForIndex(model->index(row, column, root)).width());
    return widest;
}

// Widens the columns after the name to their titles, their sample texts
// and the rows shown now; never narrows them.
void fitColumns(QTreeView* view)
{
    QHeaderView* header = view->header();
    for (int column = sizeColumn; column < header->count(); ++column) {
        int need = std::max(header->sectionSizeHint(column), contentWidth(view, column));
        for (const QString& text : samples(column))
            need = std::max(need, widthOf(view, text));
        if (need > header->sectionSize(column))
            header->resizeSection(column, need);
    }
}

int columnsAfterName(const QHeaderView* header)
{
    int width = 0;
    for (int column = sizeColumn; column < header->count(); ++column)
        width += header->isSectionHidden(column) ? 0 : header->sectionSize(column);
    return width;
}

// The name column takes what the others leave of the view.
void fitNameColumn(QTreeView* view)
{
    QHeaderView* header = view->header();
    const int room = view->viewport()->width() - columnsAfterName(header);
    header->resizeSection(0, std::max(header->sectionSizeHint(0), room));
}

int sidebarNeed(const QListView* sidebar)
{
    int widest = sidebar->sizeHintForColumn(0);
    const QAbstractItemModel* model = sidebar->model();
    for (int row = 0; model && row < model->rowCount(sidebar->rootIndex()); ++row)
        widest = std::max(widest, sidebar->sizeHintForIndex(model->index(row, 0, sidebar->rootIndex())).width());
    return widest + 2 * sidebar->frameWidth() + sidebar->verticalScrollBar()->sizeHint().width() / 2;
}

// Room for names of a usual length beside the other columns.
int nameColumnNeed(const QTreeView* view)
{
    return std::max(view->header()->sectionSizeHint(0),
                    view->fontMetrics().horizontalAdvance(QLatin1Char('w')) * 20);
}

void followLoads(QFileDialog* dialog, QTreeView* view)
{
    auto* model = qobject_cast<QFileSystemModel*>(view->model());
    if (!model || dialog->property("tavelo.followsLoads").toBool())
        return;
    dialog->setProperty("tavelo.followsLoads", true);
    // A folder's rows arrive after the dialog shows; longer sizes or type
    // names widen their columns then, at the name column's expense.
    QPointer<QTreeView> guarded(view);
    QObject::connect(model, &QFileSystemModel::directoryLoaded, dialog, [guarded] {
        if (!guarded)
            return;
        fitColumns(guarded);
        fitNameColumn(guarded);
    });
}

void fit(QFileDialog* dialog)
{
    auto* splitter = dialog->findChild<QSplitter*>(QStringLiteral("splitter"));
    auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!splitter || !sidebar || !view)
        return; // a desktop's chooser
    followLoads(dialog, view);
    fitColumns(view);
    const int sidebarWidth = std::max(sidebarNeed(sidebar), sidebar->width());
    const int viewNeed = nameColumnNeed(view) + columnsAfterName(view->header())
                         + view->verticalScrollBar()->sizeHint().width() + 2 * view->frameWidth();
    const int extra = (sidebarWidth - sidebar->width()) + std::max(0, viewNeed - view->width());

    const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    const QSize size(std::min(dialog->width() + extra, int(room.width() * screenShare)),
                     std::min(std::max(dialog->height(), preferredHeight), int(room.height() * screenShare)));
    if (size != dialog->size()) {
        // Centred again over the window it belongs to, as Qt first placed it.
        const QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
        const QPoint centre = owner ? owner->geometry().center() : room.center();
        dialog->resize(size);
        dialog->move(centre - QPoint(size.width() / 2, size.height() / 2));
    }
    splitter->setSizes({sidebarWidth, std::max(0, splitter->width() - sidebarWidth - splitter->handleWidth())});
    fitNameColumn(view);
}

class Fitter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            fit(static_cast<QFileDialog*>(watched));
        return false;
    }
};

} // namespace

namespace FileDialogFit {

void apply(QFileDialog* dialog)
{
    static Fitter fitter;
    dialog->installEventFilter(&fitter);
}

} // namespace FileDialogFit
