/*
 * Builds the success screen inside a scroll area and keeps it fitted to the viewport's height. The
 * constructor lays out a column of badge, title, thumbnails, count, optional quote and two
 * buttons, and retranslate fills in every text when the language observer calls it. Each change of
 * viewport height makes resizeEvent call fitTo. fitTo relays the column with closer spacing and
 * then smaller thumbnails until the content fits or reaches the floors. Each show replays the
 * celebration by resetting it and turning it on one event-loop turn later.
 */
#include "export/success/ExportSuccessView.h"

#include "document/AppLanguage.h"
#include "export/success/QuoteBlock.h"
#include "export/success/RewardThumbnail.h"
#include "export/success/SuccessBadge.h"
#include "export/success/SuccessCelebration.h"
#include "platform/Accessibility.h"
#include "ui/controls/TaveloButton.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The sheet's 480-pixel width less the 24-pixel side margins that layOut applies, so 432.
constexpr int columnWidth = 480 - 2 * 24;
constexpr int quoteWidth = 420;
constexpr int gridSpacing = 10;
constexpr int singleHeight = 320;
constexpr int gridHeight = 150;
// Below these a thumbnail no longer shows its photo; the screen scrolls instead.
constexpr int smallestSingle = 140;
constexpr int smallestGrid = 72;

// Margins above and below the column, and the gap between its items.
struct Spacing {
    int top;
    int bottom;
    int between;
};
// The screen's own spacing, and the closer one it takes when the window is short.
constexpr Spacing regularSpacing{24 + 12, 24, 24};
constexpr Spacing closeSpacing{20, 16, 16};

} // namespace

ExportSuccessView::ExportSuccessView(int count, const QList<ExportThumbnails::Thumbnail>& thumbnails,
                                     const std::optional<PhotographyQuote>& quote, QWidget* parent)
    : QScrollArea(parent)
    , count_(count)
    , badge_(nullptr)
    , title_(nullptr)
    , countLine_(nullptr)
    , share_(nullptr)
    , done_(nullptr)
{
    setObjectName(QStringLiteral("export-success"));
    // The content widget follows the viewport's width and horizontal scrolling is off, so only the
    // height can overflow.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setBackgroundRole(QPalette::Window); // Theme.canvas
    auto* content = new QWidget(this);
    content->setBackgroundRole(QPalette::Window);
    column_ = new QVBoxLayout(content);
    QVBoxLayout* column = column_;
    column->setAlignment(Qt::AlignHCenter);

    badge_ = new SuccessBadge(QStringLiteral("checkmark"), {88, 60, 26}, content);
    title_ = new QLabel(content);
    title_->setFont(Typography::font(19, QFont::DemiBold));
    title_->setAlignment(Qt::AlignHCenter);
    Theme::bindForeground(title_, Theme::ink);
    auto* header = new QVBoxLayout;
    header->setSpacing(14);
    header->addWidget(badge_, 0, Qt::AlignHCenter);
    header->addWidget(title_);
    column->addLayout(header);
    column->addWidget(buildThumbnails(thumbnails), 0, Qt::AlignHCenter);

    countLine_ = new QLabel(content);
    countLine_->setObjectName(QStringLiteral("export-count"));
    countLine_->setFont(Typography::font(Typography::TextStyle::subheadline));
    countLine_->setAlignment(Qt::AlignHCenter);
    // With one photo there is no count line; with two or more it shows countText.
    countLine_->setVisible(count >= 2);
    Theme::bindForeground(countLine_, Theme::inkSecondary);
    column->addWidget(countLine_);
    if (quote) {
        quote_ = new QuoteBlock(*quote, quoteWidth, 10, content);
        column->addWidget(quote_, 0, Qt::AlignHCenter);
    }

    share_ = new TaveloButton(content);
    share_->setObjectName(QStringLiteral("export-share"));
    share_->setLook(TaveloButton::Look::prominent);
    share_->setSymbol(QStringLiteral("square.and.arrow.up"));
    share_->setMinimumHeight(44);
    // The buttons grow to the column width but no further.
    share_->setMaximumWidth(columnWidth);
    share_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(share_, &QAbstractButton::clicked, this, &ExportSuccessView::shareRequested);
    done_ = new TaveloButton(content);
    done_->setObjectName(QStringLiteral("export-done"));
    done_->setLook(TaveloButton::Look::bordered);
    done_->setMinimumHeight(44);
    done_->setMaximumWidth(columnWidth);
    done_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(done_, &QAbstractButton::clicked, this, &ExportSuccessView::doneRequested);
    column->addWidget(share_);
    column->addWidget(done_);
    column->addStretch();
    setWidget(content);
    // Starts at full size; fitTo shrinks the layout only once a viewport height is known.
    layOut(false, fullThumbnailHeight());
    LanguageObserver::watch(this, [this] { retranslate(); });
}

int ExportSuccessView::fullThumbnailHeight() const
{
    // One photo gets a large single preview; several share the shorter grid height.
    return count_ == 1 ? singleHeight : gridHeight;
}

void ExportSuccessView::layOut(bool close, int thumbnailHeight)
{
    const Spacing spacing = close ? closeSpacing : regularSpacing;
    column_->setContentsMargins(24, spacing.top, 24, spacing.bottom);
    column_->setSpacing(spacing.between);
    for (RewardThumbnail* thumbnail : thumbnails_)
        thumbnail->setMaxHeight(thumbnailHeight);
    // Applies the new margins and heights at once, so contentHeight, which reads the content's
    // size hint, sees them straight away.
    column_->activate();
}

int ExportSuccessView::contentHeight() const
{
    return widget()->sizeHint().height();
}

int ExportSuccessView::fitTo(int available)
{
    // Always starts from the full layout, so a taller viewport after a short one brings back
    // regular spacing and full thumbnails.
    layOut(false, fullThumbnailHeight());
    if (contentHeight() <= available)
        return contentHeight();
    // Closer spacing first, then smaller thumbnails, so that the quote and
    // both buttons stay in view; only beyond that does the screen scroll.
    layOut(true, fullThumbnailHeight());
    // Grid rows hold two thumbnails, rounded up: 4 thumbnails make 2 rows and 5 make 3; with no
    // thumbnails rows is 0 and nothing shrinks.
    const int rows = count_ == 1 ? 1 : int(thumbnails_.size() + 1) / 2;
    const int excess = contentHeight() - available;
    if (excess > 0 && rows > 0) {
        const int smallest = count_ == 1 ? smallestSingle : smallestGrid;
        // Each row gives up its share of the excess, rounded up so the rows together cover it,
        // down to the floor. Example: an excess of 80 over 2 rows shrinks each by 40, from 150 to
        // 110; an excess of 200 would reach 50, stops at 72 and leaves the rest to scrolling.
        layOut(true, std::max(smallest, fullThumbnailHeight() - (excess + rows - 1) / rows));
    }
    return contentHeight();
}

void ExportSuccessView::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // Only a height change refits; fittedTo_ starts at -1, so the first resize always does, and
    // resizes that change only the width are skipped.
    if (fittedTo_ != viewport()->height()) {
        fittedTo_ = viewport()->height();
        fitTo(fittedTo_);
    }
}

QWidget* ExportSuccessView::buildThumbnails(const QList<ExportThumbnails::Thumbnail>& thumbnails)
{
    auto* area = new QWidget(this);
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(gridSpacing);
    const bool single = count_ == 1;
    RewardThumbnail::Look look;
    look.maxHeight = fullThumbnailHeight();
    // A single preview gets 432 less the thumbnail's margin on both sides; in the grid each of two
    // columns gets (432 - 10) / 2 = 211 less those margins.
    look.maxWidth = (single ? columnWidth : (columnWidth - gridSpacing) / 2) - 2 * RewardThumbnail::margin;
    look.shadowOpacity = 0.1;
    look.shadowRadius = 3;
    look.outline = true;
    // For one photo only the first thumbnail is used; otherwise each thumbnail passed gets a cell,
    // two per row.
    for (int i = 0; i < thumbnails.size() && (!single || i == 0); ++i) {
        auto* thumbnail = new RewardThumbnail(thumbnails[i].image, i + 1, look, area);
        thumbnail->setObjectName(QStringLiteral("export-thumbnail-%1").arg(thumbnails[i].fileIndex));
        thumbnails_.append(thumbnail);
        // Kept parallel to thumbnails_ so retranslate can name each preview after its own file.
        fileIndices_.append(thumbnails[i].fileIndex);
        grid->addWidget(thumbnail, i / 2, i % 2, Qt::AlignCenter);
    }
    // "+M" over the fourth cell, outside its entrance.
    if (count_ >= 5 && thumbnails_.size() == 4) {
        more_ = new QLabel(QStringLiteral("+%1").arg(count_ - 4), area);
        more_->setObjectName(QStringLiteral("export-more"));
        more_->setAlignment(Qt::AlignCenter);
        more_->setFont(Typography::font(19, QFont::Bold));
        more_->setStyleSheet(QStringLiteral("color: white; background: rgba(0,0,0,115); border-radius: 4px; margin: 8px;"));
        grid->addWidget(more_, 1, 1);
    }
    return area;
}

QString ExportSuccessView::countText(int count)
{
    const QString n = QString::number(count);
    return AppLanguage::text(QStringLiteral("共 %1 张").arg(n), QStringLiteral("%1 photos").arg(n),
                             QStringLiteral("%1 photos").arg(n));
}

void ExportSuccessView::retranslate()
{
    title_->setText(AppLanguage::text("已存入图片文件夹", "Saved to Pictures", "Enregistré dans Images"));
    countLine_->setText(countText(count_));
    const QString n = QString::number(count_);
    // Accessible names use the file's own index out of count_ photos, e.g. fileIndex 0 of 3 reads
    // "Exported photo 1 of 3".
    for (int i = 0; i < thumbnails_.size(); ++i) {
        const QString file = QString::number(fileIndices_[i] + 1);
        thumbnails_[i]->setAccessibleName(AppLanguage::text(
            QStringLiteral("已导出的照片，第 %1 张，共 %2 张").arg(file, n),
            QStringLiteral("Exported photo %1 of %2").arg(file, n),
            QStringLiteral("Photo exportée %1 sur %2").arg(file, n)));
    }
    if (more_) {
        const QString m = QString::number(count_ - 4);
        more_->setAccessibleName(AppLanguage::text(QStringLiteral("另有 %1 张").arg(m),
                                                   QStringLiteral("%1 more photos").arg(m),
                                                   QStringLiteral("%1 photos de plus").arg(m)));
    }
    share_->setText(AppLanguage::text("分享", "Share", "Partager"));
    share_->setToolTip(AppLanguage::text("在文件夹中显示、拷贝或打开全部已导出的照片。",
                                         "Show, copy or open all exported photos.",
                                         "Affichez, copiez ou ouvrez toutes les photos exportées."));
    done_->setText(AppLanguage::text("完成", "Done", "OK"));
}

void ExportSuccessView::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    setCelebrate(false);
    // The reset applies now and the celebration on the next event-loop turn, so every show plays
    // it from the start.
    QTimer::singleShot(0, this, [this] { setCelebrate(true); });
}

void ExportSuccessView::setCelebrate(bool celebrate)
{
    // A change always animates, and turning it on animates even when it is already on; turning it
    // off when already off applies without animation, as on the first show.
    const bool animated = celebrate_ != celebrate || celebrate;
    celebrate_ = celebrate;
    SuccessCelebration::apply(*badge_, thumbnails_, quote_, celebrate, animated);
}
