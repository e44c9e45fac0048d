#pragma once

#include <QObject>

#include <functional>

// Every screen picks its texts anew when the interface language changes:
// `retranslate` runs now and after each change of the "language" setting,
// for as long as `context` lives.
namespace LanguageObserver {

void watch(QObject* context, std::function<void()> retranslate);

} // namespace LanguageObserver
