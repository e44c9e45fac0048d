#include "ui/LanguageObserver.h"

#include "platform/Preferences.h"

namespace LanguageObserver {

void watch(QObject* context, std::function<void()> retranslate)
{
    // Runs at once, so the texts are set before any change arrives.
    retranslate();
    QObject::connect(&Preferences::shared(), &Preferences::changed, context,
                     [retranslate = std::move(retranslate)](const QString& key) {
                         // Other preference keys are ignored; with context as receiver, Qt drops
                         // the connection when context is destroyed.
                         if (key == PreferenceKey::language)
                             retranslate();
                     });
}

} // namespace LanguageObserver
