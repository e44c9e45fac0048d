#pragma once

#include <QString>

// Cutting text on user-perceived character boundaries, so a cut never splits
// a surrogate pair, a combining accent or an emoji sequence.
namespace Graphemes {

// The first `count` user-perceived characters of `text` (all of it when shorter).
QString first(const QString& text, int count);

} // namespace Graphemes
