#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class TaveloButton;

// A row of mutually exclusive segments on a muted capsule; the chosen one
// carries the press style's selected look. Only a user's choice is reported.
class SegmentedPicker : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedPicker(QWidget* parent = nullptr);

    // Replaces the segments' titles; keeps the choice when the count stays.
    void setOptions(const QStringList& titles);
    // Marks segment `index` (-1 for none) without reporting it.
    void setCurrentIndex(int index);
    int currentIndex() const { return current_; }
    TaveloButton* segment(int index) const { return segments_.value(index); }

signals:
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<TaveloButton*> segments_;
    int current_ = -1;
};
