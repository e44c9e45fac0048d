/*
 * Derives reduce-motion and increased-contrast from desktop settings read through DesktopSettings,
 * combining the portal's appearance keys with GNOME's interface switches. Both values are
 * recomputed at construction and on each change in one of three namespaces. changed is emitted
 * only when an effective value flips, and a test override takes priority over the desktop's value
 * in each getter.
 */
#include "platform/Accessibility.h"

#include "platform/DesktopSettings.h"

#include <QCoreApplication>

namespace {

const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeA11y = QStringLiteral("org.gnome.desktop.a11y.interface");

// 1 means "on" for the portal's own unsigned keys.
std::optional<bool> portalFlag(const QString& key)
{
    // No portal, or no answer, gives nullopt, so the caller's default applies.
    const auto value = DesktopSettings::shared().read(appearanceNamespace, key);
    if (!value)
        return std::nullopt;
    bool ok = false;
    const uint n = value->toUInt(&ok);
    // Any number other than 1 means off; a value that is not a number gives nullopt.
    return ok ? std::optional<bool>(n == 1) : std::nullopt;
}

std::optional<bool> gnomeFlag(const QString& nameSpace, const QString& key)
{
    const auto value = DesktopSettings::shared().read(nameSpace, key);
    // Only a real boolean counts; a value of any other type is treated as absent.
    if (!value || value->typeId() != QMetaType::Bool)
        return std::nullopt;
    return value->toBool();
}

} // namespace

Accessibility& Accessibility::shared()
{
    // Created on first use and never destroyed.
    static Accessibility* instance = new Accessibility();
    return *instance;
}

Accessibility::Accessibility()
{
    // Moved to the application's thread, so its connections run there even if it is first used
    // from another thread.
    if (QCoreApplication* app = QCoreApplication::instance())
        moveToThread(app->thread());
    refresh();
    connect(&DesktopSettings::shared(), &DesktopSettings::changed, this,
            [this](const QString& nameSpace, const QString&, const QVariant&) {
                if (nameSpace != appearanceNamespace && nameSpace != gnomeInterface && nameSpace != gnomeA11y)
                    return;
                // The effective values are compared, test overrides included, so desktop changes
                // to a value a test has pinned emit nothing.
                const bool motion = reduceMotion();
                const bool contrast = increasedContrast();
                refresh();
                if (motion != reduceMotion() || contrast != increasedContrast())
                    emit changed();
            });
}

void Accessibility::refresh()
{
    // Either source saying "on" is enough: the portal's keys are newer than
    // GNOME's switches, and a portal may answer "no preference" for both.
    reduceMotion_ = portalFlag(QStringLiteral("reduced-motion")).value_or(false)
        || !gnomeFlag(gnomeInterface, QStringLiteral("enable-animations")).value_or(true);
    // For example, a portal answering 0 for contrast while GNOME's high-contrast is true still
    // gives true; with neither key readable the result is false.
    increasedContrast_ = portalFlag(QStringLiteral("contrast")).value_or(false)
        || gnomeFlag(gnomeA11y, QStringLiteral("high-contrast")).value_or(false);
}

bool Accessibility::reduceMotion() const
{
    return testReduceMotion_.value_or(reduceMotion_);
}

bool Accessibility::increasedContrast() const
{
    return testIncreasedContrast_.value_or(increasedContrast_);
}

void Accessibility::setReduceMotionForTesting(std::optional<bool> on)
{
    // Emits only when the effective value changes, so pinning the value the desktop already gives
    // stays silent.
    const bool before = reduceMotion();
    testReduceMotion_ = on;
    if (reduceMotion() != before)
        emit changed();
}

void Accessibility::setIncreasedContrastForTesting(std::optional<bool> on)
{
    const bool before = increasedContrast();
    testIncreasedContrast_ = on;
    if (increasedContrast() != before)
        emit changed();
}
