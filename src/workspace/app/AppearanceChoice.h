#pragma once

#include <QList>
#include <QString>

#include <optional>

// The vocabulary of the "appearance" user default.
enum class AppearanceChoice { system, light, dark };

namespace Appearances {

// Exact, case-sensitive: "Dark" or "" give nullopt.
std::optional<AppearanceChoice> fromRaw(const QString& raw);
QString rawValue(AppearanceChoice choice);
QList<AppearanceChoice> allCases();

// Whether the window is dark for a stored value: "light" and "dark" force
// their scheme; "system" and every unknown string follow the desktop.
bool isDark(const QString& stored, bool systemIsDark);

} // namespace Appearances
