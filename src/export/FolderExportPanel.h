#pragma once

#include "export/runs/ExportPreferences.h"
#include "export/runs/FolderExportRun.h"
#include "export/success/FolderExportSuccess.h"

#include <QList>
#include <QPointer>
#include <QUuid>
#include <QWidget>

class EditorModel;
class ImagePipeline;
class QComboBox;
class QLabel;
class QProgressBar;
class QStackedWidget;
class SegmentedPicker;
class TaveloButton;
class TaveloToggle;
class TextLine;

// The export form at the foot of the inspector: size, format and JPEG size
// limit (remembered), the current photo or the whole set, and one button
// (Ctrl+E) that asks for a folder and writes the framed photos into it, with
// progress and Cancel while it runs and a success sheet at the end.
class FolderExportPanel : public QWidget {
    Q_OBJECT
public:
    explicit FolderExportPanel(EditorModel& model, QWidget* parent = nullptr);
    FolderExportPanel(EditorModel& model, ImagePipeline& pipeline, QWidget* parent = nullptr);
    ~FolderExportPanel() override;

    // Photos an export would write: the set's with the whole-set switch on,
    // else 1 with a current photo and 0 without.
    int count() const;
    bool all() const { return all_; }
    void setAll(bool all);

    // Clears the last message, then asks for a folder, unless there is no
    // current photo or a run is going.
    void start();
    // Writes the batch into `folder`: the whole set in set order, or the
    // current photo, as values taken now.
    void exportTo(const QString& folder);

    FolderExportRun& run() { return run_; }
    // Opens the sheet that saves into the Pictures folder.
    void openExportSheet();

    // The sheet on screen after a run, if any.
    FolderExportSuccess* successSheet() const { return sheet_; }

signals:
    void sheetShown();

private:
    QWidget* buildOptions();
    QWidget* buildProgress();
    void retranslate();
    void refresh();
    void refreshSettings();
    void showResult(const FolderExportRun::Result& result);
    // The photos an export would write now, in order.
    QList<QUuid> batchIds() const;
    // The last run's message goes once the photos an export would write
    // change (added, removed, moved, another current photo for a single
    // export) or, see the constructor, the export settings do.
    void dropStaleError();

    EditorModel& model_;
    FolderExportRun run_;
    bool all_ = true;
    QPointer<FolderExportSuccess> sheet_;
    QList<QUuid> batchIds_; // as last seen

    QLabel* title_;
    QLabel* sizeLabel_ = nullptr;
    QLabel* formatLabel_ = nullptr;
    QLabel* limitLabel_ = nullptr;
    QComboBox* size_ = nullptr;
    SegmentedPicker* format_ = nullptr;
    QComboBox* limit_ = nullptr;
    QWidget* allRow_ = nullptr;
    TaveloToggle* allToggle_ = nullptr;
    QLabel* allLabel_ = nullptr;
    QStackedWidget* actions_ = nullptr;
    QWidget* progressBox_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    TextLine* progressText_ = nullptr;
    TaveloButton* cancel_ = nullptr;
    TaveloButton* export_ = nullptr;
    TaveloButton* savePictures_ = nullptr;
    QLabel* savePicturesNote_ = nullptr;
    QLabel* error_ = nullptr;
};
