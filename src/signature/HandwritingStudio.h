#pragma once

#include "signature/InkSignature.h"
#include "ui/dialogs/StudioSheet.h"

#include <QImage>

#include <functional>
#include <optional>

class HandwritingController;
class HandwritingControls;
class QLabel;
class QScrollArea;
class TaveloButton;

// What Done hands over: the overlay at the reference's size with the
// signature it was rendered from, or a null overlay when the person took
// away the signature the photo had.
struct HandwritingResult {
    QImage overlay;
    InkSignature signature;
};

// The screen on which the user signs over the finished frame, covering the
// editor window. Done gives the photo what the studio shows: when nothing
// changed it closes and hands nothing over; otherwise it renders the overlay
// off the GUI thread and hands it to the save handler, and closes only once
// the handler reports it saved, staying open with the handler's message
// otherwise. Cancel, Escape, closing or quitting with changes ask before
// discarding them; Cancel waits while a save runs. While the pointer is over
// the drawing, Space held pans, wherever the keyboard focus is in the studio
// (a text field keeps its Space).
class HandwritingStudio : public StudioSheet {
    Q_OBJECT
public:
    // The handler calls `done` with nothing on success, or with the message to show.
    using SaveDone = std::function<void(std::optional<QString> error)>;
    using SaveHandler = std::function<void(const HandwritingResult& result, SaveDone done)>;

    // `existing` is the current signature, which the user may erase, add to
    // or finish anew; empty when there is none.
    HandwritingStudio(const QImage& background, double focusY, const InkSignature& existing, SaveHandler save,
                      QWidget* parent);
    ~HandwritingStudio() override;

    HandwritingController& controller() const { return *controller_; }
    // Side by side when the content is at least 700 wide and under 540 high.
    static bool sideBySide(QSize content);
    bool isSideBySide() const { return sideBySide_; }
    bool isSaving() const { return saving_; }

    // Done, for the toolbar and tests (Cancel is the sheet's).
    void done();

    bool hasUnsavedWork() const override;

    // The signature as the studio shows it now.
    InkSignature current() const;

protected:
    QString discardTitle() const override;
    QString discardMessage() const override;
    bool holdsCancel() const override { return saving_; }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    void arrange(bool sideBySide);
    void retranslate();
    void finishSaving(std::optional<QString> error);
    void showMoreMenu();
    bool panKey(QKeyEvent* event);

    HandwritingController* controller_;
    SaveHandler save_;
    InkSignature initial_;
    bool sideBySide_ = false;
    bool arranged_ = false;
    bool saving_ = false;
    // The control with the keyboard was reached by Tab or a shortcut, not by a click.
    bool focusByKeyboard_ = false;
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
