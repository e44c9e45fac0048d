#pragma once

#include <QScrollArea>
#include <QUuid>

class CollageButton;
class CollageStudioState;
class QHBoxLayout;

// The row of the set's photos under the tab page: the collage's photos carry
// their place in it; a click adds or removes one, the add button (and a drop
// of image files) imports new photos straight into the collage.
class CollagePhotoStrip : public QScrollArea {
    Q_OBJECT
public:
    explicit CollagePhotoStrip(CollageStudioState& state, QWidget* parent = nullptr);

    // How many files one import may bring: what the collage still has room
    // for, at least one.
    int room() const;
    // Imports `files` (at most `room()` of them) into the collage.
    void importFiles(const QStringList& files);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void rebuild();

    CollageStudioState& state_;
    QWidget* row_;
    QHBoxLayout* layout_;
    CollageButton* add_;
    QList<QUuid> builtFor_;
};
