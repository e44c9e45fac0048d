#pragma once

#include "export/success/PhotographyQuote.h"

#include <QList>

// The built-in table of 30 remarks on photography.
namespace PhotographyQuotes {

// Built once per process; identities are new in every process.
const QList<PhotographyQuote>& all();

// One entry drawn uniformly at random; the same one may come twice in a row.
PhotographyQuote random();

} // namespace PhotographyQuotes
