#pragma once

#include <QList>
#include <QString>
#include <QWidget>

// A row of mutually exclusive segments, each with a title and a tag: the
// selected one sits on a raised plate. Clicking (or the arrow keys) picks a
// segment and emits `activated`; setting the tag from the model emits nothing.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedPicker(QWidget* parent = nullptr);

    // Replaces the segments; `tags` and `titles` pair up by position.
    void setSegments(const QStringList& tags, const QStringList& titles);
    // Renames the segments in place (a language change).
    void setTitles(const QStringList& titles);
    // Symbols shown before the titles, by position; an empty name shows none.
    void setSymbols(const QStringList& symbols);
    QStringList symbols() const { return symbols_; }
    QStringList tags() const { return tags_; }
    QStringList titles() const { return titles_; }

    // The selected segment's tag; a tag that names no segment selects none.
    void setCurrentTag(const QString& tag);
    QString currentTag() const { return current_; }

    // Where segment `index` is drawn (for hit tests and tests).
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The user picked `tag` (also when it was already selected).
    void activated(const QString& tag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int indexAt(const QPoint& pos) const;
    void pick(int index);

    QStringList tags_;
    QStringList titles_;
    QStringList symbols_;
    QString current_;
};
