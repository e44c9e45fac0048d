#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>

#include <optional>

// Read-only access to the desktop's own settings through the freedesktop
// settings portal (colour scheme, contrast, animations). Without a session
// bus or portal every read gives nullopt and no change is ever reported.
class DesktopSettings : public QObject {
    Q_OBJECT
public:
    static DesktopSettings& shared();

    // The value of `key` in `nameSpace`, unwrapped from its D-Bus variants.
    std::optional<QVariant> read(const QString& nameSpace, const QString& key) const;

signals:
    void changed(const QString& nameSpace, const QString& key, const QVariant& value);

private slots:
    void onSettingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    DesktopSettings();
    bool available_ = false;
};
