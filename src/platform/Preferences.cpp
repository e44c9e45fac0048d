/*
 * Keeps one QSettings for the program behind a mutex, so any thread can read and write it. Typed
 * readers turn a missing or unparsable value into the caller's fallback, and writes and removals
 * emit changed(key) after the lock is released.
 */
#include "platform/Preferences.h"

#include <QCoreApplication>

Preferences& Preferences::shared()
{
    // Made on first call and never deleted.
    static Preferences* instance = new Preferences();
    return *instance;
}

Preferences::Preferences()
    : settings_(QStringLiteral("Tavelo"), QStringLiteral("Tavelo"))
{
    // Observers live on the GUI thread, whichever thread asked first.
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
}

QVariant Preferences::value(const QString& key, const QVariant& fallback) const
{
    std::lock_guard lock(mutex_);
    return settings_.value(key, fallback);
}

QString Preferences::string(const QString& key, const QString& fallback) const
{
    const QVariant v = value(key);
    // value(key) without a fallback is invalid only when the key is missing, so a stored empty
    // string stays empty.
    return v.isValid() ? v.toString() : fallback;
}

bool Preferences::boolean(const QString& key, bool fallback) const
{
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The INI file stores Booleans as text.
    const QString text = v.toString();
    // Any other text, such as "yes", gives the fallback.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return fallback;
}

int Preferences::integer(const QString& key, int fallback) const
{
    bool ok = false;
    // A value that does not parse, such as "abc", leaves ok false and yields the fallback.
    const int n = value(key).toInt(&ok);
    return ok ? n : fallback;
}

double Preferences::real(const QString& key, double fallback) const
{
    bool ok = false;
    const double d = value(key).toDouble(&ok);
    return ok ? d : fallback;
}

bool Preferences::contains(const QString& key) const
{
    std::lock_guard lock(mutex_);
    return settings_.contains(key);
}

void Preferences::setValue(const QString& key, const QVariant& value)
{
    {
        std::lock_guard lock(mutex_);
        // An unchanged value is not written and emits nothing.
        if (settings_.contains(key) && settings_.value(key) == value)
            return;
        settings_.setValue(key, value);
    }
    emit changed(key);
}

void Preferences::remove(const QString& key)
{
    {
        std::lock_guard lock(mutex_);
        settings_.remove(key);
    }
    // Emitted even when the key was absent.
    emit changed(key);
}

void Preferences::sync()
{
    std::lock_guard lock(mutex_);
    settings_.sync();
}
