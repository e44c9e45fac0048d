/*
 * Rewrites any input to one line and always accepts the result.
 */
#include "ui/controls/OneLineValidator.h"

#include "core/TextLines.h"

OneLineValidator::OneLineValidator(QObject* parent)
    : QValidator(parent)
{
}

QValidator::State OneLineValidator::validate(QString& input, int& pos) const
{
    QString line = TextLines::oneLine(input);
    if (line != input) {
        // Cleaning only the text before the caret gives the caret's new position.
        pos = int(TextLines::oneLine(input.left(pos)).size());
        input = std::move(line);
    }
    return Acceptable;
}
