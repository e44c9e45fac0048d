#pragma once

#include "ui/dialogs/AlertDialog.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QUuid>

class AlertDialog;
class QAbstractButton;
class EditorModel;
struct PhotoItem;
class QGridLayout;
class QLabel;
class QScrollArea;
class TaveloButton;
class ThumbnailButton;

// Photo management: a grid of the set's live thumbnails in which the user
// picks any number of photos and removes them from the session in one step,
// after a confirmation. The originals on disk are never touched. Each
// opening starts with nothing picked; the sheet closes itself when the set
// is left empty.
class ManagePhotosSheet : public TaveloDialog {
    Q_OBJECT
public:
    static constexpr int columns = 3;

    ManagePhotosSheet(EditorModel& model, QWidget* parent);

    const QSet<QUuid>& picked() const { return picked_; }
    // True when the set is not empty and every photo is picked.
    bool allPicked() const;
    int removeFeedback() const { return removeFeedback_; }
    ThumbnailButton* cell(const QUuid& id) const { return cells_.value(id); }
    // The removal confirmation while it is shown.
    AlertDialog* confirmation() const { return confirmation_; }

    // A tap on a photo's cell: picks it, or unpicks it when picked.
    void togglePick(const QUuid& id);
    // Picks every photo, or none when all are picked.
    void toggleAll();
    // Asks to remove the picked photos.
    void confirmRemoval();
    // The confirmation's Remove: removes the picked photos from the set.
    void removePicked();

private:
    QWidget* buildHeader();
    QWidget* buildFooter();
    void retranslate();
    void syncCells();
    ThumbnailButton* makeCell(const PhotoItem& photo);
    void syncPicks();
    void sizeCells();
    bool eventFilter(QObject* watched, QEvent* event) override;

    EditorModel& model_;
    QSet<QUuid> picked_;
    int removeFeedback_ = 0;
    TaveloButton* selectAll_ = nullptr;
    QLabel* title_ = nullptr;
    TaveloButton* done_ = nullptr;
    QScrollArea* scroller_ = nullptr;
    QWidget* grid_ = nullptr;
    QGridLayout* gridLayout_ = nullptr;
    QAbstractButton* remove_ = nullptr;
    QHash<QUuid, ThumbnailButton*> cells_;
    QList<QUuid> order_;
    QPointer<AlertDialog> confirmation_;
};
