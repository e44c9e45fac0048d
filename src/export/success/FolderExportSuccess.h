#pragma once

#include "export/runs/FolderExportRun.h"
#include "ui/dialogs/TaveloDialog.h"

#include <QList>

class QLabel;
class QuoteBlock;
class RewardThumbnail;
class SuccessBadge;
class TaveloButton;

// The sheet that ends a folder export: a badge, how many photos were
// written, up to four of them, a photography quote, "Show in folder" and
// "Done" (also Return). A run that stopped part-way shows its error and what
// was written instead of the celebration.
class FolderExportSuccess : public TaveloDialog {
    Q_OBJECT
public:
    FolderExportSuccess(const FolderExportRun::Result& result, QWidget* parent);

    const FolderExportRun::Result& result() const { return result_; }
    bool celebrate() const { return celebrate_; }
    const QList<RewardThumbnail*>& thumbnails() const { return thumbnails_; }

    // "1 photo exported", "N photos exported" and, after a failure,
    // "N of T photos exported".
    static QString countText(int written, int total, bool stopped);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLayout* buildThumbnails();
    QLayout* buildButtons();
    void retranslate();
    void setCelebrate(bool celebrate);

    FolderExportRun::Result result_;
    bool celebrate_ = false;
    SuccessBadge* badge_;
    QLabel* count_;
    QLabel* failure_ = nullptr;
    QuoteBlock* quote_ = nullptr;
    QList<RewardThumbnail*> thumbnails_;
    TaveloButton* reveal_ = nullptr;
    TaveloButton* done_ = nullptr;
};
