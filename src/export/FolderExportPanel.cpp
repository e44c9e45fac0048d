/*
 * A side panel with export settings bound to the stored preferences, a button for exporting to a
 * folder and a button that opens the export sheet. Picker choices are written straight to
 * preferences. A change to one of the export keys reloads the pickers through `refreshSettings`.
 * `start` asks for a folder asynchronously; `exportTo` then runs `FolderExportRun` with the
 * options loaded at that moment, and `showResult` opens a success sheet. `batchIds_` remembers
 * which photos the shown error concerns, and the error is cleared once that set changes.
 */
#include "export/FolderExportPanel.h"

#include "core/ExportFormat.h"
#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "export/ExportSheet.h"
#include "export/FolderPicker.h"
#include "export/success/FolderExportSuccess.h"
#include "imaging/pipeline/ImagePipeline.h"
#include "platform/Haptics.h"
#include "platform/Preferences.h"
#include "ui/controls/SegmentedPicker.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloToggle.h"
#include "ui/controls/TextLine.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Unlike the export sheet's helper, these labels do not wrap.
QLabel* label(Typography::TextStyle style, Theme::Color color, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setFont(Typography::font(style));
    Theme::bindForeground(l, color);
    return l;
}

QComboBox* picker(const QString& objectName, QWidget* parent)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(objectName);
    combo->setFont(Typography::font(Typography::TextStyle::subheadline));
    // Each picker widens to its longest title, which changes with the language and the stored
    // limit.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
}

// Zero or less reads as "none"; other values read as their number, such as 2.5 giving "2.5 MB".
QString limitTitle(double mb)
{
    if (mb <= 0)
        return AppLanguage::text("不限", "None", "Aucune");
    return QString::number(mb) + QStringLiteral(" MB");
}

} // namespace

FolderExportPanel::FolderExportPanel(EditorModel& model, QWidget* parent)
    : FolderExportPanel(model, ImagePipeline::shared(), parent)
{
}

FolderExportPanel::FolderExportPanel(EditorModel& model, ImagePipeline& pipeline, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , run_(pipeline)
    , title_(label(Typography::TextStyle::headline, Theme::ink, this))
{
    setObjectName(QStringLiteral("folder-export-panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    column->addWidget(title_);
    column->addWidget(buildOptions());

    allRow_ = new QWidget(this);
    auto* allLayout = new QHBoxLayout(allRow_);
    allLayout->setContentsMargins(0, 0, 0, 0);
    allLayout->setSpacing(8);
    allLabel_ = label(Typography::TextStyle::subheadline, Theme::ink, allRow_);
    allToggle_ = new TaveloToggle(allRow_);
    allToggle_->setObjectName(QStringLiteral("export-all"));
    allToggle_->setChecked(all_);
    allLayout->addWidget(allLabel_, 1);
    allLayout->addWidget(allToggle_);
    connect(allToggle_, &QAbstractButton::toggled, this, &FolderExportPanel::setAll);
    column->addWidget(allRow_);

    // The button and the progress of its run take turns in one place of
    // one height, so the panel (and the grid above it) never jumps.
    actions_ = new QStackedWidget(this);
    // A fixed height for the slot, so changing which page it shows leaves the layout around it in
    // place.
    actions_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    actions_->addWidget(buildProgress());
    export_ = new TaveloButton(this);
    export_->setObjectName(QStringLiteral("export-button"));
    export_->setLook(TaveloButton::Look::prominent);
    export_->setSymbol(QStringLiteral("square.and.arrow.up"));
    export_->setFont(Typography::font(Typography::TextStyle::body, QFont::DemiBold));
    export_->setMinimumHeight(40);
    export_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(export_, &QAbstractButton::clicked, this, &FolderExportPanel::start);
    // Its own shortcut object: a button's shortcut is reset by every setText.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this);
    // Clicks only when the button can be seen and used. It is hidden behind the progress during a
    // run and disabled without a current photo or while the model is busy, so the shortcut does
    // nothing then.
    connect(shortcut, &QShortcut::activated, export_, [this] {
        if (export_->isVisible() && export_->isEnabled())
            export_->click();
    });
    actions_->addWidget(export_);
    column->addWidget(actions_);
    // The run's message, under the button that started it.
    error_ = label(Typography::TextStyle::caption, Theme::inkSecondary, this);
    error_->setObjectName(QStringLiteral("export-error"));
    error_->setWordWrap(true);
    error_->setTextFormat(Qt::PlainText); // it may quote a photo's name
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(error_);
    savePictures_ = new TaveloButton(this);
    savePictures_->setObjectName(QStringLiteral("export-to-pictures"));
    savePictures_->setLook(TaveloButton::Look::bordered);
    savePictures_->setMinimumHeight(32);
    savePictures_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(savePictures_, &QAbstractButton::clicked, this, &FolderExportPanel::openExportSheet);
    // The sheet starts from its own settings, not the panel's: say which.
    savePicturesNote_ = label(Typography::TextStyle::caption, Theme::inkSecondary, this);
    savePicturesNote_->setObjectName(QStringLiteral("export-to-pictures-settings"));
    savePicturesNote_->setAlignment(Qt::AlignHCenter);
    column->addWidget(savePictures_);
    column->addWidget(savePicturesNote_);

    // Seeded before the signals below, so the first change is compared against the photos shown at
    // creation.
    batchIds_ = batchIds();
    // Connected before `refresh`, and Qt calls slots in connection order, so a stale error is
    // cleared before `refresh` reads it.
    connect(&model_, &EditorModel::photosChanged, this, &FolderExportPanel::dropStaleError);
    connect(&model_, &EditorModel::selectedChanged, this, &FolderExportPanel::dropStaleError);
    connect(&model_, &EditorModel::photosChanged, this, &FolderExportPanel::refresh);
    connect(&model_, &EditorModel::selectedChanged, this, &FolderExportPanel::refresh);
    connect(&model_, &EditorModel::busyChanged, this, &FolderExportPanel::refresh);
    connect(&run_, &FolderExportRun::workingChanged, this, &FolderExportPanel::refresh);
    connect(&run_, &FolderExportRun::progressChanged, this, &FolderExportPanel::refresh);
    connect(&run_, &FolderExportRun::errorChanged, this, &FolderExportPanel::refresh);
    connect(&run_, &FolderExportRun::finished, this, &FolderExportPanel::showResult);
    connect(&Preferences::shared(), &Preferences::changed, this, [this](const QString& key) {
        if (key == PreferenceKey::exportResolution || key == PreferenceKey::exportPNG
            || key == PreferenceKey::exportMaxMB) {
            run_.clearError(); // it was about a run with the settings before
            refreshSettings();
        }
    });
    LanguageObserver::watch(this, [this] { retranslate(); });
}

FolderExportPanel::~FolderExportPanel()
{
    // Closing the window ends the run: what was written stays.
    run_.cancel();
    // The success sheet has the window as its parent, not the panel, so it is released here.
    if (sheet_)
        sheet_->deleteLater();
}

QWidget* FolderExportPanel::buildOptions()
{
    auto* grid = new QWidget(this);
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(12);
    layout->setVerticalSpacing(8);
    sizeLabel_ = label(Typography::TextStyle::subheadline, Theme::inkSecondary, grid);
    formatLabel_ = label(Typography::TextStyle::subheadline, Theme::inkSecondary, grid);
    limitLabel_ = label(Typography::TextStyle::subheadline, Theme::inkSecondary, grid);

    size_ = picker(QStringLiteral("export-size"), grid);
    // `retranslate` titles these items by position with three titles: 1080 short edge, 4096 long
    // edge, original size.
    for (int r : ExportPreferences::resolutions)
        size_->addItem(QString(), r);
    connect(size_, &QComboBox::activated, this,
            [this](int index) { ExportPreferences::storeResolution(size_->itemData(index).toInt()); });

    format_ = new SegmentedPicker(grid);
    format_->setObjectName(QStringLiteral("export-format"));
    format_->setFont(Typography::font(Typography::TextStyle::subheadline));
    format_->setSegments(ExportFormats::tags(), ExportFormats::titles());
    connect(format_, &SegmentedPicker::activated, this, [](const QString& tag) {
        ExportPreferences::storeFormat(ExportFormats::fromTag(tag).value_or(ExportFormat::jpeg));
    });

    // Items are filled in `refreshSettings`, since they depend on the stored limit.
    limit_ = picker(QStringLiteral("export-limit"), grid);
    connect(limit_, &QComboBox::activated, this,
            [this](int index) { ExportPreferences::storeMaxMB(limit_->itemData(index).toDouble()); });

    layout->addWidget(sizeLabel_, 0, 0);
    layout->addWidget(size_, 0, 1, Qt::AlignLeft);
    layout->addWidget(formatLabel_, 1, 0);
    layout->addWidget(format_, 1, 1, Qt::AlignLeft);
    layout->addWidget(limitLabel_, 2, 0);
    layout->addWidget(limit_, 2, 1, Qt::AlignLeft);
    layout->setColumnStretch(1, 1);
    return grid;
}

QWidget* FolderExportPanel::buildProgress()
{
    progressBox_ = new QWidget(this);
    auto* layout = new QVBoxLayout(progressBox_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    progressBar_ = new QProgressBar(progressBox_);
    progressBar_->setObjectName(QStringLiteral("export-progress"));
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(6);
    QPalette tint = progressBar_->palette();
    // Tints the bar's fill with the accent colour.
    tint.setColor(QPalette::Highlight, Theme::color(Theme::accent));
    progressBar_->setPalette(tint);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    progressText_ = new TextLine(Theme::ink, progressBox_);
    progressText_->setObjectName(QStringLiteral("export-progress-text"));
    progressText_->setFont(Typography::font(Typography::TextStyle::caption));
    progressText_->setTabularDigits(true);
    cancel_ = new TaveloButton(progressBox_);
    cancel_->setObjectName(QStringLiteral("export-cancel"));
    cancel_->setFont(Typography::font(Typography::TextStyle::caption));
    cancel_->setLabelColor(Theme::accent);
    connect(cancel_, &QAbstractButton::clicked, &run_, &FolderExportRun::cancel);
    row->addWidget(progressText_);
    row->addStretch();
    row->addWidget(cancel_);
    layout->addWidget(progressBar_);
    layout->addLayout(row);
    return progressBox_;
}

int FolderExportPanel::count() const
{
    // With `all_`, every photo counts, even when the toggle is hidden.
    if (all_)
        return int(model_.photos().size());
    return model_.current() ? 1 : 0;
}

void FolderExportPanel::setAll(bool all)
{
    // Setting the same value does nothing, which also keeps the toggle and this slot from calling
    // each other.
    if (all_ == all)
        return;
    all_ = all;
    dropStaleError();
    refresh();
}

QList<QUuid> FolderExportPanel::batchIds() const
{
    QList<QUuid> ids;
    if (all_) {
        for (const PhotoItem& photo : model_.photos())
            ids << photo.id;
    } else if (const std::optional<PhotoItem> current = model_.current()) {
        ids << current->id;
    }
    return ids;
}

void FolderExportPanel::dropStaleError()
{
    // The message stays while the button would export the same photos; an
    // edit of their frames leaves it, as it does not answer it.
    QList<QUuid> ids = batchIds();
    // Compared as ordered lists, so reordering the set also counts as a different batch.
    if (ids == batchIds_)
        return;
    batchIds_ = std::move(ids);
    run_.clearError();
}

void FolderExportPanel::start()
{
    // Cleared on every press, even one that then starts nothing.
    run_.clearError();
    if (!model_.current() || run_.working())
        return;
    // The picker calls back later; the guard skips the export if the panel is gone by then.
    QPointer<FolderExportPanel> self(this);
    FolderPicker::shared().pick(window(), [self](const QString& folder) {
        if (self)
            self->exportTo(folder);
    });
}

void FolderExportPanel::exportTo(const QString& folder)
{
    // Read again after the folder is picked, since the selection may have changed meanwhile.
    // Without a current photo nothing starts.
    const std::optional<PhotoItem> current = model_.current();
    if (!current)
        return;
    const QList<PhotoItem> batch = all_ ? model_.photos() : QList<PhotoItem>{*current};
    // Settings are loaded fresh from preferences as the run starts, not taken from the pickers.
    run_.start(folder, batch, ExportPreferences::load().options());
}

void FolderExportPanel::openExportSheet()
{
    // Belongs to the window and deletes itself on close. Its settings are its own and never touch
    // the panel's.
    auto* sheet = new ExportSheet(model_, window());
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void FolderExportPanel::showResult(const FolderExportRun::Result& result)
{
    // The success haptic plays only when nothing failed; the result sheet opens either way.
    if (!result.failure)
        Haptics::success();
    // A previous result sheet still open is replaced.
    if (sheet_)
        sheet_->deleteLater();
    sheet_ = new FolderExportSuccess(result, window());
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    sheet_->open();
    emit sheetShown();
}

void FolderExportPanel::retranslate()
{
    title_->setText(AppLanguage::text("导出", "Export", "Exporter"));
    sizeLabel_->setText(AppLanguage::text("尺寸", "Size", "Taille"));
    formatLabel_->setText(AppLanguage::text("格式", "Format", "Format"));
    limitLabel_->setText(AppLanguage::text("大小上限", "Size limit", "Limite"));
    const QStringList sizes{AppLanguage::text("短边 1080 px", "1080 px short edge", "1080 px côté court"),
                            AppLanguage::text("长边 4096 px", "4096 px long edge", "4096 px côté long"),
                            AppLanguage::text("原图尺寸", "Original size", "Taille d’origine")};
    for (int i = 0; i < sizes.size(); ++i)
        size_->setItemText(i, sizes[i]);
    cancel_->setText(AppLanguage::text("取消", "Cancel", "Annuler"));
    // Rebuilds the limit titles in the new language before the rest is refreshed.
    refreshSettings();
    refresh();
}

void FolderExportPanel::refreshSettings()
{
    const ExportPreferences settings = ExportPreferences::load();
    {
        // Blocks the combo's signals while its index follows the stored value.
        const QSignalBlocker blocker(size_);
        // `load` has already replaced an unknown size with 4096, so this finds one of the items.
        size_->setCurrentIndex(size_->findData(settings.resolution));
    }
    format_->setCurrentTag(ExportFormats::tag(settings.format));
    limitLabel_->setVisible(ExportFormats::spec(settings.format).takesSizeLimit);
    limit_->setVisible(ExportFormats::spec(settings.format).takesSizeLimit);
    {
        // A limit stored outside the choices shows as its own row.
        const QSignalBlocker blocker(limit_);
        // The list is rebuilt each time so that a limit stored outside the choices can have its
        // own row.
        limit_->clear();
        QList<double> choices = ExportPreferences::limits;
        // For example, a stored 7 that is not among `limits` is appended as "7 MB" and selected.
        if (!choices.contains(settings.maxMB))
            choices.append(settings.maxMB);
        for (double mb : choices)
            limit_->addItem(limitTitle(mb), mb);
        limit_->setCurrentIndex(int(choices.indexOf(settings.maxMB)));
    }
}

void FolderExportPanel::refresh()
{
    const int photos = int(model_.photos().size());
    // The toggle shows only with two or more photos.
    allRow_->setVisible(photos >= 2);
    allLabel_->setText(AppLanguage::text(QStringLiteral("导出整组（%1 张）").arg(photos),
                                         QStringLiteral("Export the whole set (%1)").arg(photos),
                                         QStringLiteral("Exporter la série (%1)").arg(photos)));
    {
        // Blocked so that following `all_` does not call `setAll` back.
        const QSignalBlocker blocker(allToggle_);
        allToggle_->setChecked(all_);
    }

    const bool working = run_.working();
    // The cast gives both branches one pointer type.
    actions_->setCurrentWidget(working ? progressBox_ : static_cast<QWidget*>(export_));
    // At least 1, so an empty run does not turn the bar into a busy indicator.
    progressBar_->setMaximum(std::max(run_.total(), 1));
    progressBar_->setValue(run_.progress());
    progressText_->setText(QStringLiteral("%1 / %2").arg(run_.progress()).arg(run_.total()));

    const int n = count();
    export_->setText(n >= 2 ? AppLanguage::text(QStringLiteral("导出 %1 张到文件夹…").arg(n),
                                                QStringLiteral("Export %1 photos to folder…").arg(n),
                                                QStringLiteral("Exporter %1 photos…").arg(n))
                            : AppLanguage::text("导出到文件夹…", "Export to folder…", "Exporter vers un dossier…"));
    savePictures_->setText(AppLanguage::text("保存到图片文件夹…", "Save to Pictures…", "Enregistrer dans Images…"));
    savePicturesNote_->setText(ExportSheet::startingSettingsText());
    // Opening the sheet is also refused during a run; the folder button is simply hidden behind
    // the progress then.
    savePictures_->setEnabled(model_.current().has_value() && !model_.busy() && !working);
    export_->setEnabled(model_.current().has_value() && !model_.busy());
    // The message is hidden while a run is working and shown again once it ends.
    error_->setVisible(!working && run_.error().has_value());
    error_->setText(run_.error().value_or(QString()));
}
