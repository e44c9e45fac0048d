#pragma once

#include <QStringList>
#include <QtMessageHandler>

#include <functional>

// Collects the messages logged while it lives (those `wanted` accepts, or
// all), in place of the handler before it, which it puts back at the end.
// One at a time.
class MessageCapture {
public:
    using Filter = std::function<bool(QtMsgType, const QMessageLogContext&)>;

    explicit MessageCapture(Filter wanted = {});
    ~MessageCapture();
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    const QStringList& lines() const { return lines_; }
    QString text() const { return lines_.join(QLatin1Char('\n')); }

    // Only what the program logs under its own category.
    static bool ours(QtMsgType, const QMessageLogContext& context);

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    Filter wanted_;
    QStringList lines_;
    QtMessageHandler previous_;
};
