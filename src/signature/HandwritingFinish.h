#pragma once

#include <QList>
#include <QString>

#include <optional>

// The ink finish of a signature, stored by its case name.
enum class HandwritingFinish { color, rainbow, glitter };

namespace HandwritingFinishes {

const QList<HandwritingFinish>& all();
QString rawValue(HandwritingFinish finish);
// Exactly "color", "rainbow" or "glitter"; nothing for any other text.
std::optional<HandwritingFinish> fromRawValue(const QString& raw);
// The label shown in the studio, in the interface language.
QString title(HandwritingFinish finish);

} // namespace HandwritingFinishes
