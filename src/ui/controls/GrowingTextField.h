#pragma once

#include <QTextEdit>

// A plain-text field that starts one line high and grows with its wrapped
// text up to a number of lines, then scrolls. Return submits; Shift+Return
// or Alt+Return starts a new line, unless the field holds one line; Tab moves
// the focus on. Only the user's typing, pasting and dropping is reported as
// an edit. What is pasted, dropped or composed comes in without control
// characters, and on one line when the field holds one (TextLines).
class GrowingTextField : public QTextEdit {
    Q_OBJECT
public:
    explicit GrowingTextField(QWidget* parent = nullptr);

    void setMaximumLines(int lines);
    // One line of text that wraps when long: no key, paste or drop starts a
    // new line, and Return with any modifier submits.
    void setOneLine(bool oneLine);
    QString text() const { return toPlainText(); }
    // Shows `text` without reporting it; keeps the caret when it is already shown.
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void textEdited(const QString& text);
    void submitted();
    void focusChanged(bool focused);

protected:
    // A paste or a drop takes the plain text offered, and nothing else.
    void insertFromMimeData(const QMimeData* source) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // `text` in the form this field takes it.
    QString entered(const QString& text) const;
    int heightFor(int lines) const;
    void fitHeight();

    int maximumLines_ = 4;
    bool oneLine_ = false;
    bool settingText_ = false;
};
