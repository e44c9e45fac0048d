#include "support/ScopedEnvironment.h"

#include <QtGlobal>

ScopedEnvironment::ScopedEnvironment(const char* name, const std::optional<QByteArray>& value)
    : name_(name)
{
    if (qEnvironmentVariableIsSet(name))
        previous_ = qgetenv(name);
    if (value)
        qputenv(name, *value);
    else
        qunsetenv(name);
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (previous_)
        qputenv(name_, *previous_);
    else
        qunsetenv(name_);
}
