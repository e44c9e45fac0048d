/*
 * Shows a dialog whose stack starts with a form page and later gains a success page. The form
 * holds a header, three boxes that take turns in one slot (idle buttons, render progress, saving),
 * the settings section and an error line. Signals from the run and the model all lead to
 * `refresh`, which recomputes every text, visibility and enabled state from them. `refresh` then
 * queues `fitToContent`, which sizes the sheet to its content within the window below it. The
 * picked settings live only in `choices_` and go to the run when a save starts. Closing and Escape
 * are refused while a run is working.
 */
#include "export/ExportSheet.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "export/SetPreviewSheet.h"
#include "export/ShareSheet.h"
#include "export/runs/ExportPreferences.h"
#include "export/success/ExportSuccessView.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "ui/controls/SegmentedPicker.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TextLine.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QSignalBlocker>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Word-wrapped, so its height depends on the width it gets; `fitToContent` measures height for
// width for this reason.
QLabel* text(Typography::TextStyle style, Theme::Color color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(Typography::font(style));
    label->setWordWrap(true);
    Theme::bindForeground(label, color);
    return label;
}

constexpr int sheetWidth = 480;
// Kept free between the sheet and the window's top and bottom edges.
constexpr int windowMargin = 12;

// Returns the container and hands back its layout through `layout`, so the caller can fill it.
QWidget* box(QWidget* parent, QVBoxLayout*& layout)
{
    auto* widget = new QWidget(parent);
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    return widget;
}

} // namespace

ExportSheet::ExportSheet(EditorModel& model, QWidget* parent)
    : ExportSheet(model, ImagePipeline::shared(), parent)
{
}

ExportSheet::ExportSheet(EditorModel& model, ImagePipeline& pipeline, QWidget* parent)
    : TaveloDialog(parent)
    , model_(model)
    , run_(pipeline)
    , pages_(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("export-sheet"));
    setBackgroundRole(QPalette::Window);
    // The stack goes into the column that `TaveloDialog` provides, so the dialog's own margins
    // wrap it.
    contentColumn()->addWidget(pages_);
    form_ = buildForm();
    pages_->addWidget(form_);

    // Any change in the run's state, count or error redraws the whole form.
    connect(&run_, &LibraryExportRun::changed, this, &ExportSheet::refresh);
    connect(&run_, &LibraryExportRun::succeeded, this, &ExportSheet::showSuccess);
    connect(&model_, &EditorModel::photosChanged, this, &ExportSheet::refresh);
    connect(&model_, &EditorModel::selectedChanged, this, &ExportSheet::refresh);
    // `retranslate` sets every text and ends in `refresh`, so language changes and state changes
    // take the same path.
    LanguageObserver::watch(this, [this] { retranslate(); });
    // Sizes the sheet straight away rather than waiting for the queued fit.
    fitToContent();
}

ExportSheet::~ExportSheet()
{
    // Stops any run before the sheet and its `run_` member are destroyed.
    run_.cancel();
}

QWidget* ExportSheet::buildForm()
{
    auto* page = new QWidget(pages_);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    title_ = text(Typography::TextStyle::headline, Theme::ink, page);
    done_ = new TaveloButton(page);
    done_->setObjectName(QStringLiteral("export-sheet-done"));
    connect(done_, &QAbstractButton::clicked, this, &QDialog::accept);
    header->addWidget(title_, 1);
    header->addWidget(done_);
    column->addLayout(header);

    // One slot holds three boxes. `refresh` shows exactly one: idle when not working, render while
    // working and not yet saving, saving while working and saving.
    QVBoxLayout* idle = nullptr;
    idleBox_ = box(page, idle);
    saveOne_ = new TaveloButton(idleBox_);
    saveOne_->setObjectName(QStringLiteral("export-to-photos"));
    saveOne_->setLook(TaveloButton::Look::prominent);
    saveOne_->setSymbol(QStringLiteral("square.and.arrow.down"));
    saveOne_->setFont(Typography::font(Typography::TextStyle::body, QFont::DemiBold));
    saveOne_->setMinimumHeight(36);
    connect(saveOne_, &QAbstractButton::clicked, this, [this] { exportToPhotos(false); });
    saveAll_ = new TaveloButton(idleBox_);
    saveAll_->setObjectName(QStringLiteral("export-all"));
    saveAll_->setLook(TaveloButton::Look::bordered);
    saveAll_->setMinimumHeight(36);
    connect(saveAll_, &QAbstractButton::clicked, this, [this] { exportToPhotos(true); });
    idle->addWidget(saveOne_);
    idle->addWidget(saveAll_);

    QVBoxLayout* render = nullptr;
    renderBox_ = box(page, render);
    progressBar_ = new QProgressBar(renderBox_);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(6);
    progressText_ = new TextLine(Theme::ink, renderBox_);
    progressText_->setObjectName(QStringLiteral("export-progress-text"));
    progressText_->setTabularDigits(true);
    cancel_ = new TaveloButton(renderBox_);
    cancel_->setObjectName(QStringLiteral("export-cancel"));
    cancel_->setLabelColor(Theme::accent);
    connect(cancel_, &QAbstractButton::clicked, &run_, &LibraryExportRun::cancel);
    render->addWidget(progressBar_);
    render->addWidget(progressText_);
    render->addWidget(cancel_, 0, Qt::AlignLeft);

    QVBoxLayout* saving = nullptr;
    savingBox_ = box(page, saving);
    auto* busy = new QProgressBar(savingBox_);
    busy->setRange(0, 0); // indeterminate
    busy->setTextVisible(false);
    busy->setFixedHeight(6);
    savingText_ = text(Typography::TextStyle::body, Theme::ink, savingBox_);
    savingNote_ = text(Typography::TextStyle::footnote, Theme::inkSecondary, savingBox_);
    saving->addWidget(busy);
    saving->addWidget(savingText_);
    saving->addWidget(savingNote_);

    auto* first = new QWidget(page);
    // A 96 px floor for the slot, whichever box is showing.
    first->setMinimumHeight(96);
    auto* firstLayout = new QVBoxLayout(first);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    firstLayout->addWidget(idleBox_);
    firstLayout->addWidget(renderBox_);
    firstLayout->addWidget(savingBox_);
    column->addWidget(first);
    column->addWidget(buildSettings());
    error_ = text(Typography::TextStyle::subheadline, Theme::inkSecondary, page);
    error_->setObjectName(QStringLiteral("export-sheet-error"));
    error_->setTextFormat(Qt::PlainText); // it may quote a folder's name
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(error_);
    column->addStretch();
    return page;
}

QWidget* ExportSheet::buildSettings()
{
    settingsSection_ = new QWidget(this);
    auto* column = new QVBoxLayout(settingsSection_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    preview_ = new TaveloButton(settingsSection_);
    preview_->setObjectName(QStringLiteral("set-preview"));
    preview_->setSymbol(QStringLiteral("square.grid.3x3"));
    preview_->setLabelAlignment(Qt::AlignLeft);
    // Each click opens a new preview that deletes itself when closed.
    connect(preview_, &QAbstractButton::clicked, this, [this] {
        auto* preview = new SetPreviewSheet(model_, this);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        preview->open();
    });
    column->addWidget(preview_);
    settingsToggle_ = new TaveloButton(settingsSection_);
    settingsToggle_->setObjectName(QStringLiteral("export-settings"));
    settingsToggle_->setLabelAlignment(Qt::AlignLeft);
    settingsToggle_->setTrailingSymbol(QStringLiteral("chevron.right"));
    settingsBody_ = new QWidget(settingsSection_);
    settingsBody_->hide(); // collapsed when the sheet opens
    connect(settingsToggle_, &QAbstractButton::clicked, settingsBody_, [this] {
        // Flips visibility: it shows the body when hidden and hides it when shown. The arrow then
        // follows, and the height is refitted because the section grew or shrank.
        settingsBody_->setVisible(settingsBody_->isHidden());
        settingsToggle_->setTrailingSymbol(settingsBody_->isHidden() ? QStringLiteral("chevron.right")
                                                                     : QStringLiteral("chevron.down"));
        scheduleFit();
    });

    auto* grid = new QGridLayout(settingsBody_);
    grid->setContentsMargins(12, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    resolutionLabel_ = text(Typography::TextStyle::subheadline, Theme::inkSecondary, settingsBody_);
    resolution_combo_ = new QComboBox(settingsBody_);
    resolution_combo_->setObjectName(QStringLiteral("export-resolution"));
    // Each item carries its resolution as data; `retranslate` writes the titles from that data.
    for (int r : ExportPreferences::resolutions)
        resolution_combo_->addItem(QString(), r);
    connect(resolution_combo_, &QComboBox::activated, this,
            [this](int i) { choices_.resolution = resolution_combo_->itemData(i).toInt(); });
    formatLabel_ = text(Typography::TextStyle::subheadline, Theme::inkSecondary, settingsBody_);
    format_ = new SegmentedPicker(settingsBody_);
    format_->setObjectName(QStringLiteral("export-format"));
    format_->setSegments(ExportFormats::tags(), ExportFormats::titles());
    // Starts on JPEG, like `choices_`.
    format_->setCurrentTag(ExportFormats::tag(choices_.format));
    connect(format_, &SegmentedPicker::activated, this, [this](const QString& tag) {
        // An unknown tag falls back to JPEG. `refresh` then shows or hides the size limit for the
        // new format.
        choices_.format = ExportFormats::fromTag(tag).value_or(ExportFormat::jpeg);
        refresh();
    });
    limitLabel_ = text(Typography::TextStyle::subheadline, Theme::inkSecondary, settingsBody_);
    limit_ = new QComboBox(settingsBody_);
    limit_->setObjectName(QStringLiteral("export-max-size"));
    // `retranslate` titles item 0 "no limit" and the rest by their megabytes.
    for (double mb : ExportPreferences::limits)
        limit_->addItem(QString(), mb);
    connect(limit_, &QComboBox::activated, this, [this](int i) { choices_.maxMB = limit_->itemData(i).toDouble(); });
    grid->addWidget(resolutionLabel_, 0, 0);
    grid->addWidget(resolution_combo_, 0, 1, Qt::AlignLeft);
    grid->addWidget(formatLabel_, 1, 0);
    grid->addWidget(format_, 1, 1, Qt::AlignLeft);
    grid->addWidget(limitLabel_, 2, 0);
    grid->addWidget(limit_, 2, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    footer_ = text(Typography::TextStyle::footnote, Theme::inkSecondary, settingsSection_);
    column->addWidget(settingsToggle_);
    column->addWidget(settingsBody_);
    column->addWidget(footer_);
    return settingsSection_;
}

QList<PhotoItem> ExportSheet::batchItems(bool all) const
{
    const std::optional<PhotoItem> current = model_.current();
    if (!current)
        return {};
    // With three photos, `all` returns all three in model order. With one photo, `all` returns
    // just the current photo.
    if (all && model_.photos().size() >= 2)
        return model_.photos();
    return {*current};
}

void ExportSheet::exportToPhotos(bool all)
{
    // Clicks during a run are ignored, so two runs never overlap.
    if (run_.working())
        return;
    run_.start(batchItems(all), choices_.options());
}

QString ExportSheet::resolutionTitle(int resolution)
{
    // 0 and 1080 have their own titles. Any other size reads as its number, such as "4096 px".
    if (resolution == 0)
        return AppLanguage::text("原图长边", "Source long edge", "Côté long d’origine");
    if (resolution == 1080)
        return AppLanguage::text("短边 1080 像素", "1080 px short edge", "petit côté 1080 px");
    return QStringLiteral("%1 px").arg(resolution);
}

QString ExportSheet::startingSettingsText()
{
    return resolutionTitle(startingResolution) + QStringLiteral(" · ")
           + QLatin1String(ExportFormats::spec(ExportFormat::jpeg).title);
}

void ExportSheet::retranslate()
{
    title_->setText(AppLanguage::text("导出", "Export", "Exporter"));
    done_->setText(AppLanguage::text("完成", "Done", "OK"));
    cancel_->setText(AppLanguage::text("取消导出", "Cancel export", "Annuler l’export"));
    savingText_->setText(AppLanguage::text("正在保存到图片文件夹…", "Saving to Pictures…", "Enregistrement dans Images…"));
    savingNote_->setText(AppLanguage::text("请等待保存完成。", "Please wait for saving to finish.",
                                           "Veuillez patienter pendant l’enregistrement."));
    preview_->setText(AppLanguage::text("预览整组", "Preview the set", "Aperçu de la série"));
    settingsToggle_->setText(AppLanguage::text("导出设置", "Export settings", "Réglages d’export"));
    resolutionLabel_->setText(AppLanguage::text("分辨率", "Resolution", "Résolution"));
    formatLabel_->setText(AppLanguage::text("格式", "Format", "Format"));
    limitLabel_->setText(AppLanguage::text("文件大小上限", "Maximum file size", "Taille maximale du fichier"));
    // Titles are read from each item's data, so they follow the order of `resolutions`.
    for (int i = 0; i < resolution_combo_->count(); ++i)
        resolution_combo_->setItemText(i, resolutionTitle(resolution_combo_->itemData(i).toInt()));
    limit_->setItemText(0, AppLanguage::text("不限", "No limit", "Sans limite"));
    // `QString::number` drops trailing zeros, so 5.0 reads "5 MB".
    for (int i = 1; i < limit_->count(); ++i)
        limit_->setItemText(i, QString::number(limit_->itemData(i).toDouble()) + QStringLiteral(" MB"));
    footer_->setText(AppLanguage::text("不添加 App 水印，不包含定位信息。", "No app watermark. No location data.",
                                       "Sans filigrane ni données de localisation."));
    refresh();
}

void ExportSheet::refresh()
{
    const int photos = int(model_.photos().size());
    const bool hasCurrent = model_.current().has_value();
    // With fewer than two photos this is the only save button. With two or more it names the
    // current photo, next to the save-all button.
    saveOne_->setText(photos < 2 ? AppLanguage::text("保存到图片文件夹", "Save to Pictures", "Enregistrer dans Images")
                                 : AppLanguage::text("保存这张", "Save this photo", "Enregistrer celle-ci"));
    saveOne_->setEnabled(hasCurrent);
    saveAll_->setText(AppLanguage::text(QStringLiteral("保存全部 %1 张").arg(photos),
                                        QStringLiteral("Save all %1").arg(photos),
                                        QStringLiteral("Enregistrer les %1").arg(photos)));
    saveAll_->setVisible(photos >= 2);
    preview_->setVisible(photos >= 2);
    saveAll_->setEnabled(hasCurrent); // it would start nothing without one

    const bool working = run_.working();
    const bool saving = run_.savingToLibrary();
    idleBox_->setVisible(!working);
    renderBox_->setVisible(working && !saving);
    savingBox_->setVisible(working && saving);
    // At least 1, so a run with a total of 0 gives the range 0..1; a 0..0 range would make
    // `QProgressBar` show its busy animation.
    progressBar_->setMaximum(std::max(run_.total(), 1));
    progressBar_->setValue(run_.progress());
    progressText_->setText(AppLanguage::text(QStringLiteral("正在处理照片 %1 / %2"),
                                             QStringLiteral("Processing photos %1 / %2"),
                                             QStringLiteral("Traitement des photos %1 / %2"))
                               .arg(run_.progress())
                               .arg(run_.total()));
    // Neither Done nor the settings can be used while a run is working, so the choices cannot
    // change mid-run.
    done_->setEnabled(!working);
    settingsSection_->setEnabled(!working);
    // The size limit row shows only for formats whose spec takes a size limit.
    limitLabel_->setVisible(ExportFormats::spec(choices_.format).takesSizeLimit);
    limit_->setVisible(ExportFormats::spec(choices_.format).takesSizeLimit);
    error_->setVisible(run_.error().has_value());
    error_->setText(run_.error().value_or(QString()));
    // Any change in visibility or text can change the height.
    scheduleFit();
}

int ExportSheet::availableHeight() const
{
    // The room is the height of the window below the sheet, or of the screen without a parent. For
    // example, a 700 px window leaves 676 px; the result never goes below 0.
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    const int room = over ? over->height() : screen()->availableGeometry().height();
    return std::max(room - 2 * windowMargin, 0);
}

void ExportSheet::scheduleFit()
{
    // Several refreshes in one pass of the event loop lead to one fit. The timer uses the sheet as
    // its context, so it is dropped if the sheet is deleted first.
    if (!fitPending_) {
        fitPending_ = true;
        QTimer::singleShot(0, this, [this] { fitToContent(); });
    }
}

void ExportSheet::fitToContent()
{
    // Cleared first, so a change made during this fit queues another one.
    fitPending_ = false;
    const int available = availableHeight();
    // The dialog's own top and bottom margins, added to whatever the page needs.
    const QMargins frame = layout()->contentsMargins();
    const int chrome = frame.top() + frame.bottom();
    int content = 0;
    if (success_) {
        // The success view is told how much room is left and returns the height it will use.
        content = success_->fitTo(available - chrome);
    } else {
        QLayout* column = form_->layout();
        // Brings size hints up to date with boxes shown or hidden since the last layout pass.
        column->activate();
        const int width = sheetWidth - frame.left() - frame.right();
        // Measured at the sheet's fixed width less its side margins, because wrapped labels grow
        // taller when narrower.
        content = column->hasHeightForWidth() ? column->totalHeightForWidth(width) : column->totalSizeHint().height();
    }
    // For example, 500 px of content with 40 px of margins gives 540; with 700 px of content and
    // 676 px available, the sheet stops at 676.
    resize(sheetWidth, std::min(content + chrome, available));
    // Centred over the window, as the sheet was when it opened.
    if (const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect area = over->geometry();
        // Centred both across and down over the window's geometry.
        move(area.center().x() - width() / 2, area.top() + (area.height() - height()) / 2);
    }
}

void ExportSheet::showSuccess()
{
    // Built from the run's file count, thumbnails and quote. The form stays in the stack, hidden
    // behind it.
    success_ = new ExportSuccessView(int(run_.files().size()), run_.thumbnails(), run_.quote(), pages_);
    connect(success_, &ExportSuccessView::shareRequested, this, &ExportSheet::share);
    connect(success_, &ExportSuccessView::doneRequested, this, &QDialog::accept);
    pages_->addWidget(success_);
    pages_->setCurrentWidget(success_);
    // Fitted at once, since the page has just changed completely.
    fitToContent();
}

void ExportSheet::share()
{
    // The library's own files: nothing to keep alive for them.
    auto* sheet = new ShareSheet(run_.files(), this);
    // Deletes itself when closed; the export sheet is its parent.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void ExportSheet::closeEvent(QCloseEvent* event)
{
    // Not closed by the user while a run is going.
    if (run_.working()) {
        // Ignoring the event keeps the sheet open.
        event->ignore();
        return;
    }
    TaveloDialog::closeEvent(event);
}

void ExportSheet::reject()
{
    // `QDialog` calls `reject` on Escape, so Escape does nothing while a run is working.
    if (!run_.working())
        TaveloDialog::reject();
}
