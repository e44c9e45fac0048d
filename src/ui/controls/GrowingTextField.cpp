/*
 * Makes a plain-text edit whose fixed height follows its number of wrapped lines. fitHeight
 * measures the document layout, turns its height into a line count and sets a fixed height for at
 * most maximumLines_ lines, showing the vertical scroll bar past that. It runs on every text
 * change, resize and limit change. Pasted, dropped and composed text passes through entered first,
 * and setText raises settingText_ so that its change is not reported through textEdited.
 */
#include "ui/controls/GrowingTextField.h"

#include "core/TextLines.h"
#include "ui/style/Typography.h"

#include <QAbstractTextDocumentLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

GrowingTextField::GrowingTextField(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setTabChangesFocus(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setFont(Typography::font(Typography::TextStyle::body));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(3);
    connect(this, &QTextEdit::textChanged, this, [this] {
        fitHeight();
        if (!settingText_)
            emit textEdited(toPlainText());
    });
    fitHeight();
}

void GrowingTextField::setMaximumLines(int lines)
{
    // Limits below one become one.
    maximumLines_ = std::max(1, lines);
    fitHeight();
}

void GrowingTextField::setOneLine(bool oneLine)
{
    oneLine_ = oneLine;
}

QString GrowingTextField::entered(const QString& text) const
{
    return oneLine_ ? TextLines::oneLine(text) : TextLines::keepingLines(text);
}

void GrowingTextField::setText(const QString& text)
{
    if (toPlainText() == text)
        return;
    // textChanged fires while setPlainText runs, so the flag must be raised around it for the
    // handler to see it.
    settingText_ = true;
    setPlainText(text);
    moveCursor(QTextCursor::End);
    settingText_ = false;
}

int GrowingTextField::heightFor(int lines) const
{
    const int frame = 2 * frameWidth();
    const double margin = 2 * document()->documentMargin();
    // Example: frame width 1, margin 3, line spacing 17 and 3 lines give 2 + ceil(6 + 51) = 59 px.
    return frame + int(std::ceil(margin + lines * fontMetrics().lineSpacing()));
}

void GrowingTextField::fitHeight()
{
    const double content = document()->documentLayout()->documentSize().height();
    // Rounding absorbs layout slack; e.g. content 57 with margin 3 and spacing 17 gives (57 - 6) /
    // 17 = 3 lines.
    const int lines = std::max(1, int(std::round((content - 2 * document()->documentMargin())
                                                 / fontMetrics().lineSpacing())));
    const int shown = std::clamp(lines, 1, maximumLines_);
    // Tested against the unclamped count: 5 lines with a maximum of 4 shows 4 lines plus the
    // scroll bar.
    setVerticalScrollBarPolicy(lines > maximumLines_ ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setFixedHeight(heightFor(shown));
}

QSize GrowingTextField::sizeHint() const
{
    // Reports the current fitted height so layouts do not work against fitHeight.
    return {200, height()};
}

QSize GrowingTextField::minimumSizeHint() const
{
    return {60, heightFor(1)};
}

void GrowingTextField::insertFromMimeData(const QMimeData* source)
{
    // Never through Qt's own insertion: this Qt reads the first format offered
    // without checking there is one, and a clipboard left empty by a program
    // that quit offers none (the paste crashed). The field holds plain text.
    if (!source || !source->hasText())
        return;
    // Text that is empty after cleaning inserts nothing.
    if (const QString text = entered(source->text()); !text.isEmpty())
        insertPlainText(text);
}

void GrowingTextField::keyPressEvent(QKeyEvent* event)
{
    const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Only Shift and Alt are tested, so Control+Return submits like plain Return in a multi-line
    // field.
    if (isReturn && (oneLine_ || !(event->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)))) {
        emit submitted();
        return;
    }
    if (isReturn) {
        // A plain newline, so Shift+Return and Alt+Return insert the same break.
        insertPlainText(QStringLiteral("\n"));
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void GrowingTextField::inputMethodEvent(QInputMethodEvent* event)
{
    const QString commit = entered(event->commitString());
    // A commit already in the field's form passes through unchanged; otherwise the event is
    // rebuilt with the cleaned commit but the same preedit, attributes and replacement range.
    if (commit == event->commitString()) {
        QTextEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent taken(event->preeditString(), event->attributes());
    taken.setCommitString(commit, event->replacementStart(), event->replacementLength());
    QTextEdit::inputMethodEvent(&taken);
    // The caller sees whether the rebuilt event was accepted.
    event->setAccepted(taken.isAccepted());
}

void GrowingTextField::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    emit focusChanged(true);
}

void GrowingTextField::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    emit focusChanged(false);
}

void GrowingTextField::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    fitHeight(); // a new width rewraps the text
}
