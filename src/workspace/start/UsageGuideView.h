#pragma once

#include <QWidget>

class QScrollArea;

// The read-only usage guide: the workflow, a few gestures, saved styles,
// the creator's accounts and how photos are handled, in the interface
// language of the moment.
class UsageGuideView : public QWidget {
    Q_OBJECT
public:
    explicit UsageGuideView(QWidget* parent = nullptr);

    // The page's title, for the navigation bar that shows it.
    static QString title();

private:
    void rebuild();

    QScrollArea* scroll_;
};
