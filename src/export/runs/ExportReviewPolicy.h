#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class Preferences;

// When to ask for a rating after saving to the photo library: successes are
// counted in the user defaults; a review is asked for at most once per
// application version, from the third success on, and never in a process
// started for interface tests or previews.
namespace ExportReviewPolicy {

// Counts one success and answers whether to ask now (having stored the
// version when it answers yes).
bool recordSuccess(Preferences& defaults, const QString& currentVersion, const QStringList& arguments,
                   const QProcessEnvironment& environment);
// The same for this process: its version, arguments and environment.
bool recordSuccess();

bool promptsDisabled(const QStringList& arguments, const QProcessEnvironment& environment);

} // namespace ExportReviewPolicy
