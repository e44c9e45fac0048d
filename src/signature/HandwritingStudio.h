#pragma once

#include "ui/TaveloDialog.h"

#include <QImage>

#include <functional>
#include <optional>

class HandwritingController;
class HandwritingControls;
class QLabel;
class QScrollArea;
class TaveloButton;

// The screen on which the user signs over the finished frame, covering the
// editor window. Done renders the overlay off the GUI thread and hands it to
// the save handler; the studio closes only once the handler reports it
// saved, and stays open showing the handler's message otherwise. Cancel,
// Escape or closing with ink drawn ask before discarding it.
class HandwritingStudio : public TaveloDialog {
    Q_OBJECT
public:
    // The handler calls `done` with nothing on success, or with the message to show.
    using SaveDone = std::function<void(std::optional<QString> error)>;
    using SaveHandler = std::function<void(const QImage& overlay, SaveDone done)>;

    // `existing` is the current signature on a reference-sized layer, which
    // the user may erase or add to; null when there is none.
    HandwritingStudio(const QImage& background, double focusY, const QImage& existing, SaveHandler save,
                      QWidget* parent);
    ~HandwritingStudio() override;

    HandwritingController& controller() const { return *controller_; }
    // Side by side when the content is at least 700 wide and under 540 high.
    static bool sideBySide(QSize content);
    bool isSideBySide() const { return sideBySide_; }
    bool isSaving() const { return saving_; }

    // Done, Cancel and the discard question, for the toolbar and tests.
    void done();
    void cancel();

    void reject() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildHeader();
    void arrange(bool sideBySide);
    void retranslate();
    bool hasChanges() const;
    void confirmDiscard();
    void finishSaving(std::optional<QString> error);

    HandwritingController* controller_;
    SaveHandler save_;
    QImage initialBase_;
    bool sideBySide_ = false;
    bool arranged_ = false;
    bool saving_ = false;
    bool closing_ = false;
    QWidget* content_;
    QWidget* canvasArea_;
    HandwritingControls* controls_ = nullptr;
    QScrollArea* sideColumn_ = nullptr;
    QLabel* title_;
    QLabel* error_;
    TaveloButton* cancel_;
    TaveloButton* more_;
    TaveloButton* done_;
};
