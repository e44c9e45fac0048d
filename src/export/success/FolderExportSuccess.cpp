/*
 * Shows the result of a folder export as a dialog. The badge is a checkmark, or, when the result
 * carries a failure, an exclamation mark followed by the failure text. Below come the thumbnails
 * in one centred row, a quote only on success, and Show in folder and Done. retranslate recomputes
 * every text and refits the count label to it. showEvent either starts the celebration or, after a
 * failure, shows everything at rest. Show in folder passes the result's folder and files to
 * FolderReveal::show, and Done or Return accepts the dialog.
 */
#include "export/success/FolderExportSuccess.h"

#include "document/AppLanguage.h"
#include "export/runs/FolderReveal.h"
#include "export/success/QuoteBlock.h"
#include "export/success/RewardThumbnail.h"
#include "export/success/SuccessBadge.h"
#include "export/success/SuccessCelebration.h"
#include "platform/Accessibility.h"
#include "ui/controls/TaveloButton.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int contentWidth = 560;
constexpr int quoteWidth = 460;

// A wrapped text at a fixed width, exactly as tall as its lines.
void fit(QLabel* label, int width)
{
    // Fixing both sizes keeps the label from wrapping to another width; it must be fitted again
    // whenever its text changes.
    label->setFixedWidth(width);
    label->setFixedHeight(label->heightForWidth(width));
}

} // namespace

FolderExportSuccess::FolderExportSuccess(const FolderExportRun::Result& result, QWidget* parent)
    : TaveloDialog(parent)
    , result_(result)
    , badge_(new SuccessBadge(result.failure ? QStringLiteral("exclamationmark") : QStringLiteral("checkmark"),
                              {80, 54, 24}, this))
    , count_(QuoteBlock::wrappedLabel(Typography::font(19, QFont::DemiBold), Theme::ink, this))
{
    setObjectName(QStringLiteral("folder-export-success"));
    setBackgroundRole(QPalette::Window); // Theme.canvas
    // The content width plus the 32-pixel margins on both sides, so 624.
    setMinimumWidth(contentWidth + 2 * 32);
    count_->setObjectName(QStringLiteral("folder-export-count"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(22);
    column->addWidget(badge_, 0, Qt::AlignHCenter);
    column->addWidget(count_);
    if (result.failure) {
        failure_ = QuoteBlock::wrappedLabel(Typography::font(Typography::TextStyle::body), Theme::inkSecondary, this);
        failure_->setObjectName(QStringLiteral("folder-export-failure"));
        failure_->setText(*result.failure);
        // The failure text is set once and never retranslated, so it is fitted here; the count is
        // fitted in retranslate instead.
        fit(failure_, contentWidth);
        column->addWidget(failure_);
    }
    column->addLayout(buildThumbnails());
    if (!result.failure) {
        quote_ = new QuoteBlock(result.quote, quoteWidth, 8, this);
        quote_->setObjectName(QStringLiteral("folder-export-quote"));
        column->addWidget(quote_, 0, Qt::AlignHCenter);
    }
    column->addLayout(buildButtons());
    LanguageObserver::watch(this, [this] { retranslate(); });
}

QLayout* FolderExportSuccess::buildThumbnails()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch();
    for (int i = 0; i < result_.thumbnails.size(); ++i) {
        const FolderExportRun::Thumbnail& t = result_.thumbnails[i];
        // Thumbnails use the default look; the stretches on both sides centre the row.
        auto* thumbnail = new RewardThumbnail(t.image, i + 1, {}, this);
        thumbnail->setObjectName(QStringLiteral("folder-export-thumbnail-%1").arg(t.fileIndex));
        thumbnails_.append(thumbnail);
        row->addWidget(thumbnail, 0, Qt::AlignVCenter);
    }
    row->addStretch();
    return row;
}

QLayout* FolderExportSuccess::buildButtons()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addStretch();
    reveal_ = new TaveloButton(this);
    reveal_->setObjectName(QStringLiteral("folder-export-reveal"));
    reveal_->setLook(TaveloButton::Look::bordered);
    reveal_->setSymbol(QStringLiteral("folder"));
    reveal_->setMinimumHeight(34);
    connect(reveal_, &QAbstractButton::clicked, this,
            [this] { FolderReveal::show(this, result_.folder, result_.files); });
    done_ = new TaveloButton(this);
    done_->setObjectName(QStringLiteral("folder-export-done"));
    done_->setLook(TaveloButton::Look::prominent);
    done_->setMinimumHeight(34);
    done_->setMinimumWidth(96);
    // Done closes the dialog through accept; Show in folder leaves it open.
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    row->addWidget(reveal_);
    row->addWidget(done_);
    row->addStretch();
    return row;
}

void FolderExportSuccess::retranslate()
{
    // The count is the number of files written, not the total asked for; the total appears only in
    // the stopped form.
    const int n = int(result_.files.size());
    for (int i = 0; i < thumbnails_.size(); ++i) {
        // Named after its own file, so a preview that failed to load never
        // shifts the others' labels.
        const QString file = QString::number(result_.thumbnails[i].fileIndex + 1);
        thumbnails_[i]->setAccessibleName(
            AppLanguage::text(QStringLiteral("已导出的照片，第 %1 张，共 %2 张").arg(file).arg(n),
                              QStringLiteral("Exported photo %1 of %2").arg(file).arg(n),
                              QStringLiteral("Photo exportée %1 sur %2").arg(file).arg(n)));
    }
    count_->setText(countText(n, result_.total, result_.failure.has_value()));
    // Refitted on every language change, since the new text may wrap to a different number of
    // lines.
    fit(count_, contentWidth);
    setWindowTitle(count_->text());
    reveal_->setText(AppLanguage::text("在文件夹中显示", "Show in folder", "Afficher dans le dossier"));
    done_->setText(AppLanguage::text("完成", "Done", "OK"));
}

QString FolderExportSuccess::countText(int written, int total, bool stopped)
{
    const QString n = QString::number(written);
    // Example: written 3 of total 10 gives "3 of 10 photos exported"; French uses the singular for
    // 0 or 1.
    if (stopped) {
        const QString t = QString::number(total);
        return AppLanguage::text(QStringLiteral("已导出 %1 张（共 %2 张）").arg(n, t),
                                 QStringLiteral("%1 of %2 photos exported").arg(n, t),
                                 written <= 1 ? QStringLiteral("%1 photo exportée sur %2").arg(n, t)
                                              : QStringLiteral("%1 photos exportées sur %2").arg(n, t));
    }
    // Without a failure, exactly one photo gets its own singular text; any other number, 0
    // included, uses the plural.
    if (written == 1)
        return AppLanguage::text("已导出 1 张", "1 photo exported", "1 photo exportée");
    return AppLanguage::text(QStringLiteral("已导出 %1 张").arg(n), QStringLiteral("%1 photos exported").arg(n),
                             QStringLiteral("%1 photos exportées").arg(n));
}

void FolderExportSuccess::showEvent(QShowEvent* event)
{
    TaveloDialog::showEvent(event);
    if (result_.failure) {
        // Nothing to celebrate: everything shows at rest.
        celebrate_ = false;
        // The badge goes straight to its final state and celebrate_ stays false, unlike the
        // success path, which turns the celebration on one event-loop turn later.
        badge_->setCelebrating(true, true);
        for (RewardThumbnail* thumbnail : thumbnails_)
            thumbnail->showAtRest();
        return;
    }
    setCelebrate(false);
    QTimer::singleShot(0, this, [this] { setCelebrate(true); });
}

void FolderExportSuccess::setCelebrate(bool celebrate)
{
    const bool animated = celebrate_ != celebrate || celebrate;
    celebrate_ = celebrate;
    SuccessCelebration::apply(*badge_, thumbnails_, quote_, celebrate, animated);
}

void FolderExportSuccess::keyPressEvent(QKeyEvent* event)
{
    // Both Return keys click Done, so the dialog is accepted through the same path as the button,
    // in place of the dialog's own key handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        done_->click();
        return;
    }
    TaveloDialog::keyPressEvent(event);
}
