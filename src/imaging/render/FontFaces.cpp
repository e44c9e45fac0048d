#include "imaging/render/FontFaces.h"

#include "platform/MessageFilter.h"

#include <QFontDatabase>
#include <QtGlobal>

#include <array>
#include <cmath>

namespace {

// Smallest size handed to QFont, which rejects sizes that are not positive.
constexpr double minimumSize = 1e-3;

struct FaceFamilies {
    const char* latin;
    const char* chinese;
};

// Debian packages: fonts-inter, fonts-quicksand, fonts-jetbrains-mono,
// fonts-noto-core, fonts-noto-cjk, fonts-dancingscript, fonts-arphic-ukai.
// A CJK face sets Latin punctuation such as ’ full-width, so it is never the
// Latin face.
constexpr std::array<FaceFamilies, 5> wanted{{
    {"Inter", "Noto Sans CJK SC"},
    {"Quicksand", "Noto Sans CJK SC"},
    {"JetBrains Mono", "Noto Sans Mono CJK SC"},
    {"Noto Serif", "Noto Serif CJK SC"},
    {"Dancing Script", "AR PL UKai CN"},
}};

QStringList installed(const FaceFamilies& face)
{
    QStringList result;
    for (const char* name : {face.latin, face.chinese}) {
        const QString family = QString::fromLatin1(name);
        if (result.contains(family))
            continue;
        if (QFontDatabase::hasFamily(family))
            result.append(family);
        else
            qCWarning(taveloLog, "Font family \"%s\" is not installed; run scripts/install-deps", name);
    }
    return result;
}

} // namespace

namespace FontFaces {

Face face(const std::optional<QString>& fontStyle)
{
    if (!fontStyle)
        return Face::system;
    if (*fontStyle == QLatin1String("rounded"))
        return Face::rounded;
    if (*fontStyle == QLatin1String("mono"))
        return Face::mono;
    if (*fontStyle == QLatin1String("serif"))
        return Face::serif;
    if (*fontStyle == QLatin1String("handwritten"))
        return Face::handwritten;
    return Face::system;
}

const QStringList& families(Face face)
{
    // A function-local static is initialised once, thread-safely: the
    // renderer runs on the GUI thread and on the pipeline's worker.
    static const std::array<QStringList, 5> table = [] {
        std::array<QStringList, 5> result;
        for (size_t i = 0; i < wanted.size(); ++i)
            result[i] = installed(wanted[i]);
        return result;
    }();
    return table[static_cast<size_t>(face)];
}

QFont font(Face face, double size, QFont::Weight weight)
{
    QFont result;
    result.setFamilies(families(face));
    result.setPointSizeF(std::isfinite(size) && size > minimumSize ? size : minimumSize);
    result.setWeight(weight);
    result.setHintingPreference(QFont::PreferNoHinting);
    result.setKerning(true);
    // Grey-scale edges only: LCD colour fringes would end up in exported files.
    result.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias));
    return result;
}

} // namespace FontFaces
