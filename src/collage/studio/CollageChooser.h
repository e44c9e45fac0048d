#pragma once

#include <QImage>
#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <memory>

class CollageButton;
class CollageStudioState;
class QGridLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ThumbnailCache;

// The studio's first face while it has fewer than two photos: the set's
// photos to click in collage order, or image files to bring in (a file
// dialog and drops, shown as removable tiles until the collage starts).
class CollageChooser : public QWidget {
    Q_OBJECT
public:
    explicit CollageChooser(CollageStudioState& state, QWidget* parent = nullptr);
    ~CollageChooser() override;

    QString startTitle() const;
    bool startEnabled() const;

signals:
    void cancelRequested();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void rebuildTiles();
    void rebuildPending();
    void addFiles(const QStringList& files);
    int tileSide() const;
    // A file waiting to be brought in, as its tile shows it: null until
    // decoded (the first call asks for it, and `tile` repaints when it is in).
    QImage pendingThumbnail(const QString& file, CollageButton* tile);

    CollageStudioState& state_;
    QLabel* header_;
    QWidget* segments_;
    QList<CollageButton*> segmentButtons_;
    QStackedWidget* content_;
    QScrollArea* gridArea_;
    QWidget* grid_;
    QGridLayout* gridLayout_;
    QWidget* library_;
    CollageButton* chooseFiles_;
    QLabel* dropHint_;
    QWidget* pending_;
    QGridLayout* pendingLayout_;
    QLabel* notice_;
    CollageButton* start_;
    QList<QUuid> builtFor_;
    QStringList pendingBuiltFor_;
    // The files' own thumbnails: they are not in the library yet.
    std::unique_ptr<ThumbnailCache> fileThumbs_;
    QSet<QString> thumbsAsked_;
};
