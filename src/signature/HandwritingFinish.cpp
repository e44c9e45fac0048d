/*
 * Converts a finish to the string it is stored under, to its localised label, and back from the
 * stored string. all fixes the order that the effect menu uses to map an index to a finish.
 */
#include "signature/HandwritingFinish.h"

#include "document/AppLanguage.h"

namespace HandwritingFinishes {

const QList<HandwritingFinish>& all()
{
    static const QList<HandwritingFinish> finishes{HandwritingFinish::color, HandwritingFinish::rainbow,
                                                   HandwritingFinish::glitter};
    return finishes;
}

QString rawValue(HandwritingFinish finish)
{
    switch (finish) {
    case HandwritingFinish::color:
        return QStringLiteral("color");
    case HandwritingFinish::rainbow:
        return QStringLiteral("rainbow");
    case HandwritingFinish::glitter:
        return QStringLiteral("glitter");
    }
    // Reached only by a value outside the three enumerators; it gives an empty string.
    return {};
}

std::optional<HandwritingFinish> fromRawValue(const QString& raw)
{
    // A linear match against each stored name; any other text, including a different letter case,
    // gives nullopt.
    for (HandwritingFinish finish : all())
        if (rawValue(finish) == raw)
            return finish;
    return std::nullopt;
}

QString title(HandwritingFinish finish)
{
    switch (finish) {
    case HandwritingFinish::color:
        return AppLanguage::text("纯色", "Color", "Couleur");
    case HandwritingFinish::rainbow:
        return AppLanguage::text("彩虹", "Rainbow", "Arc-en-ciel");
    case HandwritingFinish::glitter:
        return AppLanguage::text("闪粉", "Glitter", "Paillettes");
    }
    return {};
}

} // namespace HandwritingFinishes
