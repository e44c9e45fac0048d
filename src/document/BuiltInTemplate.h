#pragma once

#include "document/FrameSettings.h"
#include "document/Ink.h"

#include <QList>
#include <QString>

#include <optional>

// The fourteen ready-made frames. A template is a pure function from the
// current settings and the photo's dominant colours to new settings; only
// its id is ever stored (FrameSettings::templateID).
class BuiltInTemplate {
public:
    // A new template is a case here (before caseCount) and its row in the
    // table of BuiltInTemplate.cpp, which the build checks against this list.
    enum Case {
        plain, full, caption, signature, sky, ground, side,
        gallery, gear, instant, film, tone, cinema, cinemaEN,
        caseCount // not a template: how many there are
    };

    constexpr BuiltInTemplate(Case value) : value_(value) {}

    Case value() const { return value_; }
    QString id() const;
    QString title() const;

    // This template's frame for a photo whose current settings are `from`
    // and whose dominant colours are `palette` (most frequent first).
    FrameSettings make(const FrameSettings& from, const QList<Ink>& palette) const;

    static const QList<BuiltInTemplate>& allCases();
    static std::optional<BuiltInTemplate> fromId(const QString& id);

    friend bool operator==(BuiltInTemplate, BuiltInTemplate) = default;

private:
    Case value_;
};

size_t qHash(BuiltInTemplate t, size_t seed = 0);
