/*
 * Defines the program's log category and a message handler that drops every message outside it,
 * except fatal ones, and passes the rest to the handler it replaced.
 */
#include "platform/MessageFilter.h"

#include <atomic>
#include <cstdio>
#include <cstring>

Q_LOGGING_CATEGORY(taveloLog, "tavelo")

namespace {

std::atomic<QtMessageHandler> next{nullptr};

void filter(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (!MessageFilter::passes(type, context.category))
        return;
    if (const QtMessageHandler handler = next.load())
        handler(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

} // namespace

namespace MessageFilter {

bool passes(QtMsgType type, const char* category)
{
    return type == QtFatalMsg || (category && std::strcmp(category, taveloLog().categoryName()) == 0);
}

QtMessageHandler install()
{
    const QtMessageHandler previous = qInstallMessageHandler(filter);
    // Stored only after installing, so a message arriving in between prints through
    // qFormatLogMessage to stderr.
    next.store(previous);
    return previous;
}

} // namespace MessageFilter
