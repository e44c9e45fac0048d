#pragma once

#include <QTextEdit>

// A plain-text field that starts one line high and grows with its wrapped
// text up to a number of lines, then scrolls. Return submits; Shift+Return
// or Alt+Return starts a new line; Tab moves the focus on. Only the user's
// typing, pasting and dropping is reported as an edit.
class GrowingTextField : public QTextEdit {
    Q_OBJECT
public:
    explicit GrowingTextField(QWidget* parent = nullptr);

    void setMaximumLines(int lines);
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
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int heightFor(int lines) const;
    void fitHeight();

    int maximumLines_ = 4;
    bool settingText_ = false;
};
