#pragma once

#include <QValidator>

// Keeps a line edit's text on one line (TextLines::oneLine) however it comes
// in: typed, pasted, dropped, from an input method or set. A line edit shows
// a break as a space but keeps it in its text, and every text it hands on
// would carry it. The caret stays after what it followed, so a paste leaves
// it after the pasted text.
class OneLineValidator : public QValidator {
    Q_OBJECT
public:
    explicit OneLineValidator(QObject* parent = nullptr);

    State validate(QString& input, int& pos) const override;
};
