#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;
class QSlider;

// A titled slider for one real value, shown as a whole percentage in the
// accent colour. It only reports: `editingStarted` once before each user
// change that should make an undo step (a drag, or the first of a burst of
// keyboard, wheel or groove steps), then `valueEdited` for every value it
// passes. A value set from outside is shown as it is, even beyond the range.
class PercentSlider : public QWidget {
    Q_OBJECT
public:
    explicit PercentSlider(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setRange(double minimum, double maximum);
    // Shows `value` without reporting anything.
    void setValue(double value);
    double value() const { return value_; }
    QString valueText() const;
    // Without the percentage (a size whose number means nothing to the user).
    void setValueTextVisible(bool visible);

    // v × 100 rounded to the nearest whole number, halves away from zero.
    static int percent(double value);

    QSlider* slider() const { return slider_; }
    // The pause that ends a burst of steps; tests end it at will.
    QTimer& burstTimer() { return burst_; }

signals:
    void editingStarted();
    void valueEdited(double value);

private:
    class RollingValue;
    void show(double value);
    void stepped();
    int position(double value) const;

    QLabel* title_;
    RollingValue* valueText_;
    QSlider* slider_;
    QTimer burst_;
    double minimum_ = 0;
    double maximum_ = 1;
    double value_ = 0;
    bool dragging_ = false;
};
