#pragma once

#include "core/ExportFormat.h"
#include "export/runs/ExportPreferences.h"
#include "export/runs/LibraryExportRun.h"
#include "ui/dialogs/TaveloDialog.h"

#include <QPointer>

class EditorModel;
class ExportSuccessView;
class QComboBox;
class QLabel;
class QProgressBar;
class QStackedWidget;
class SegmentedPicker;
class TaveloButton;
class TextLine;

// The sheet that saves framed photos into the Pictures folder: the current
// photo or the whole set, with progress, Cancel, the export settings (1080,
// JPEG, no limit each time it opens) and the last error; after a success it
// turns into its success screen. Closing it during a run cancels the run.
class ExportSheet : public TaveloDialog {
    Q_OBJECT
public:
    explicit ExportSheet(EditorModel& model, QWidget* parent);
    ExportSheet(EditorModel& model, ImagePipeline& pipeline, QWidget* parent);
    ~ExportSheet() override;

    // The photos of a save: none without a current photo; the set in order
    // for `all` with two or more photos; else the current photo.
    QList<PhotoItem> batchItems(bool all) const;
    void exportToPhotos(bool all);

    // Every sheet starts from this size, as JPEG without a limit.
    static constexpr int startingResolution = 1080;
    // The title of a size choice: "1080 px short edge", "4096 px", "Source long edge".
    static QString resolutionTitle(int resolution);
    // What a new sheet will save as, for whoever opens it: "1080 px short edge · JPEG".
    static QString startingSettingsText();

    LibraryExportRun& run() { return run_; }
    ExportSuccessView* successView() const { return success_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QWidget* buildForm();
    QWidget* buildSettings();
    void retranslate();
    void refresh();
    void showSuccess();
    void share();
    // As tall as its content, within the window it covers.
    int availableHeight() const;
    void fitToContent();
    void scheduleFit();

    EditorModel& model_;
    LibraryExportRun run_;
    // The sheet's own choices, never stored: they start afresh each time.
    ExportPreferences choices_{startingResolution, ExportFormat::jpeg, 0};

    QStackedWidget* pages_;
    QWidget* form_ = nullptr;
    bool fitPending_ = false;
    ExportSuccessView* success_ = nullptr;
    QLabel* title_ = nullptr;
    TaveloButton* done_ = nullptr;
    QWidget* idleBox_ = nullptr;
    TaveloButton* saveOne_ = nullptr;
    TaveloButton* saveAll_ = nullptr;
    QWidget* renderBox_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    TextLine* progressText_ = nullptr;
    TaveloButton* cancel_ = nullptr;
    QWidget* savingBox_ = nullptr;
    QLabel* savingText_ = nullptr;
    QLabel* savingNote_ = nullptr;
    QWidget* settingsSection_ = nullptr;
    TaveloButton* preview_ = nullptr;
    TaveloButton* settingsToggle_ = nullptr;
    QWidget* settingsBody_ = nullptr;
    QLabel* resolutionLabel_ = nullptr;
    QComboBox* resolution_combo_ = nullptr;
    QLabel* formatLabel_ = nullptr;
    SegmentedPicker* format_ = nullptr;
    QLabel* limitLabel_ = nullptr;
    QComboBox* limit_ = nullptr;
    QLabel* footer_ = nullptr;
    QLabel* error_ = nullptr;
};
