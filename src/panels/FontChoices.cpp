/*
 * Builds the font style list anew on each call, pairing each stored tag with its title as
 * AppLanguage gives it at that moment, so a list taken before a language change keeps the old
 * titles.
 */
#include "panels/FontChoices.h"

#include "document/AppLanguage.h"

QList<FontChoice> fontChoices()
{
    return {
        {QStringLiteral("system"), AppLanguage::text("系统", "System", "Système")},
        {QStringLiteral("rounded"), AppLanguage::text("圆体", "Rounded", "Arrondie")},
        {QStringLiteral("mono"), AppLanguage::text("等宽", "Mono", "Mono")},
        {QStringLiteral("serif"), AppLanguage::text("衬线", "Serif", "Serif")},
        {QStringLiteral("handwritten"), AppLanguage::text("手写体", "Handwritten", "Manuscrite")},
    };
}
