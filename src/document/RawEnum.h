#pragma once

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

// Enumerations whose stored form is their case name. Each enumeration
// specialises EnumNames with its case names in declaration order.
template <typename E>
struct EnumNames;

template <typename E>
QString rawValue(E value)
{
    return QString::fromLatin1(EnumNames<E>::names[static_cast<std::size_t>(value)]);
}

// Exact, case-sensitive match of a case name; anything else gives no value.
template <typename E>
std::optional<E> fromRawValue(const QString& raw)
{
    const auto& names = EnumNames<E>::names;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (raw == QLatin1String(names[i]))
            return static_cast<E>(i);
    }
    return std::nullopt;
}

template <typename E>
constexpr auto allCases()
{
    constexpr std::size_t count = EnumNames<E>::names.size();
    std::array<E, count> cases{};
    for (std::size_t i = 0; i < count; ++i)
        cases[i] = static_cast<E>(i);
    return cases;
}
