#pragma once

#include <QString>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

// A symbol that confirms an action: after each change of the caller's
// counter it turns into an accent checkmark for 1.2 s (a further change
// restarts the 1.2 s), then returns to its symbol. Showing the glyph never
// flashes it.
class TaveloFeedbackGlyph : public QWidget {
    Q_OBJECT
public:
    static constexpr int holdMs = 1200;

    // `trigger` is the counter's value now; `side` the square's side.
    TaveloFeedbackGlyph(const QString& symbol, int trigger, int side, QWidget* parent = nullptr);

    void setTrigger(int trigger);
    int trigger() const { return trigger_; }
    bool isCompleted() const { return completed_; }
    // Trigger changes seen by this glyph.
    int feedbackEvent() const { return feedbackEvent_; }
    // The running hold; tests read and shorten it.
    QTimer& holdTimer() { return hold_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setCompleted(bool completed);

    QString symbol_;
    int trigger_;
    int side_;
    bool completed_ = false;
    int feedbackEvent_ = 0;
    double progress_ = 0; // 0 shows the symbol, 1 the checkmark
    QTimer hold_;
    QVariantAnimation transition_;
};
