#pragma once

#include <QString>

// What an import tells the user, in the interface language: the progress
// line, the 50-photo limit and the count of items that could not be read.
// Counts read right for one item, and a failure of every item says so
// instead of speaking of others that were imported.
namespace ImportMessages {

// "Importing 3/12".
QString progress(int position, int count);

// The set had room for `added` photos only (0 when it was full).
QString limit(int added);

// `failed` picked photos could not be read; `imported` others were.
QString photosUnreadable(int failed, int imported);

// `failed` chosen or dropped files could not be read; `imported` others were.
QString filesUnreadable(int failed, int imported);

} // namespace ImportMessages
