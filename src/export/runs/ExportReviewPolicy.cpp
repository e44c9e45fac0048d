/*
 * Decides whether to ask for a review after a successful export. Each call first raises the stored
 * success count. It answers yes only outside test and preview processes, from the third success
 * on, when the version is not empty and differs from the stored one. A yes also stores the
 * version. The form without arguments passes this process's own version, arguments and
 * environment.
 */
#include "export/runs/ExportReviewPolicy.h"

#include "platform/Preferences.h"

#include <QCoreApplication>

namespace ExportReviewPolicy {

bool recordSuccess(Preferences& defaults, const QString& currentVersion, const QStringList& arguments,
                   const QProcessEnvironment& environment)
{
    // The count rises before the disabled check, so successes in test or preview processes are
    // counted too.
    const int count = defaults.integer(PreferenceKey::successfulExportCount, 0) + 1;
    defaults.setValue(PreferenceKey::successfulExportCount, count);
    if (promptsDisabled(arguments, environment))
        return false;
    const QVariant stored = defaults.value(PreferenceKey::lastExportReviewVersion);
    // Counts 1 and 2 always answer no; an empty version never prompts.
    if (count < 3 || currentVersion.isEmpty())
        return false;
    // A later success in an already asked version answers no, so each version asks at most once.
    if (stored.isValid() && stored.toString() == currentVersion)
        return false;
    defaults.setValue(PreferenceKey::lastExportReviewVersion, currentVersion);
    return true;
}

bool recordSuccess()
{
    return recordSuccess(Preferences::shared(), QCoreApplication::applicationVersion(),
                         QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment());
}

bool promptsDisabled(const QStringList& arguments, const QProcessEnvironment& environment)
{
    if (arguments.contains(QStringLiteral("-disable-review-prompt")))
        return true;
    for (const QString& argument : arguments) {
        // The match on "uitest" ignores case, so "-UITest" also disables prompts.
        if (argument.startsWith(QStringLiteral("-preview-")) || argument.toLower().contains(QStringLiteral("uitest")))
            return true;
    }
    return environment.contains(QStringLiteral("XCTestConfigurationFilePath"))
           || environment.value(QStringLiteral("XCODE_RUNNING_FOR_PREVIEWS")) == QStringLiteral("1");
}

} // namespace ExportReviewPolicy
