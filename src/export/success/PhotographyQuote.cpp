/*
 * Picks a quote's remark and author line for the current interface language, which each call reads
 * afresh, so retranslating only needs to call again.
 */
#include "export/success/PhotographyQuote.h"

#include "document/AppLanguage.h"

QString PhotographyQuote::text() const
{
    switch (AppLanguage::current()) {
    case AppLanguage::zh:
        return zh;
    case AppLanguage::fr:
        return fr.value_or(en);
    case AppLanguage::en:
        break;
    }
    return en;
}

QString PhotographyQuote::authorLine() const
{
    return QStringLiteral("— ") + (AppLanguage::current() == AppLanguage::zh ? zhAuthor : enAuthor);
}
