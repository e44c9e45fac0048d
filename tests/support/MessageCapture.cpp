#include "support/MessageCapture.h"

#include <QByteArray>

namespace {

MessageCapture* active = nullptr;

} // namespace

MessageCapture::MessageCapture(Filter wanted)
    : wanted_(std::move(wanted))
{
    active = this;
    previous_ = qInstallMessageHandler(&MessageCapture::handle);
}

MessageCapture::~MessageCapture()
{
    qInstallMessageHandler(previous_);
    active = nullptr;
}

bool MessageCapture::ours(QtMsgType, const QMessageLogContext& context)
{
    return context.category && QByteArray(context.category) == "tavelo";
}

void MessageCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (active && (!active->wanted_ || active->wanted_(type, context)))
        active->lines_ << message;
}
