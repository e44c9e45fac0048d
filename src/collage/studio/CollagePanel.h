#pragma once

#include <QWidget>

class CollageButton;
class CollageStudioState;
class QStackedWidget;

// The lower band of the studio: the active tab's page (150 px), the photo
// strip and the tab bar with Cancel at its left end and Done at its right.
class CollagePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentHeight = 150;
    static constexpr int barHeight = 58;

    explicit CollagePanel(CollageStudioState& state, QWidget* parent = nullptr);

    // The tab's symbol and title as the current preset shows them.
    QString tabTitle(int tab) const;
    QString tabSymbol(int tab) const;
    bool doneEnabled() const;

signals:
    void cancelRequested();
    void doneRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    CollageStudioState& state_;
    QStackedWidget* pages_;
    QWidget* framePicker_;
    QWidget* filmEdge_;
    QStackedWidget* tabOne_;
    QList<CollageButton*> tabs_;
    CollageButton* done_;
};
