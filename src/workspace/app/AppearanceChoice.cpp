/*
 * Maps the appearance setting's strings to the enum and back. fromRaw compares the string with
 * rawValue of every case, so the two directions cannot disagree.
 */
#include "workspace/app/AppearanceChoice.h"

namespace Appearances {

std::optional<AppearanceChoice> fromRaw(const QString& raw)
{
    for (AppearanceChoice choice : allCases())
        if (rawValue(choice) == raw)
            return choice;
    return std::nullopt;
}

QString rawValue(AppearanceChoice choice)
{
    switch (choice) {
    case AppearanceChoice::light:
        return QStringLiteral("light");
    case AppearanceChoice::dark:
        return QStringLiteral("dark");
    case AppearanceChoice::system:
        break;
    }
    // Values outside the switch also come out as "system".
    return QStringLiteral("system");
}

QList<AppearanceChoice> allCases()
{
    return {AppearanceChoice::system, AppearanceChoice::light, AppearanceChoice::dark};
}

bool isDark(const QString& stored, bool systemIsDark)
{
    // An unknown or empty string counts as system: isDark("Dark", true) is true and isDark("",
    // false) is false.
    switch (fromRaw(stored).value_or(AppearanceChoice::system)) {
    case AppearanceChoice::light:
        return false;
    case AppearanceChoice::dark:
        return true;
    case AppearanceChoice::system:
        break;
    }
    return systemIsDark;
}

} // namespace Appearances
