/*
 * Checks the message LaterStartTexts::noChannel builds from two folder checks, one for the runtime
 * folder and one for the temporary folder. The message names the refusal of each folder in the
 * current interface language. Each row switches language with ScopedLanguage and compares the
 * whole sentence. Punctuation must match exactly, such as the French non-breaking spaces and the
 * typographic quotes.
 */
#include "support/TestSupport.h"
#include "workspace/app/LaterStartTexts.h"

namespace {

using Refusal = TemporaryFolder::Refusal;

// A start that has no private folder to reach the window through says why
// each folder was refused, instead of blaming the window.
TEST(LaterStartTexts, NoChannelNamesWhyEachFolderWasRefused)
{
    // An unset check carries an empty path, so its text names the $XDG_RUNTIME_DIR variable
    // instead of a folder.
    const TemporaryFolder::Check unset{QString(), Refusal::unset};
    const TemporaryFolder::Check taken{QStringLiteral("/tmp/tavelo-1000"), Refusal::anotherUser};
    // The first three rows hold the same pair of checks in three languages. The last two cover the
    // openToOthers, notAFolder and missing refusals, each on the folder where it can occur.
    const struct {
        const char* language;
        TemporaryFolder::Check runtime;
        TemporaryFolder::Check temporary;
        QString expected;
    } cases[] = {
        {"en", unset, taken,
         QStringLiteral("Tavelo is already open on this library, but this start cannot reach its window: "
                        "$XDG_RUNTIME_DIR is not set, and the folder “/tmp/tavelo-1000” belongs to another user. "
                        "The files were not added. Add them from its window.")},
        {"zh", unset, taken,
         QStringLiteral("Tavelo 已在使用这个资料库，但这次启动无法联系到它的窗口：未设置 $XDG_RUNTIME_DIR，"
                        "且文件夹“/tmp/tavelo-1000”属于其他用户。文件未被添加。请在它的窗口中添加。")},
        {"fr", unset, taken,
         QStringLiteral("Tavelo est déjà ouvert sur cette bibliothèque, mais ce lancement ne peut pas joindre sa "
                        "fenêtre\u00a0: $XDG_RUNTIME_DIR n’est pas défini, et le dossier «\u00a0/tmp/tavelo-1000\u00a0» "
                        "appartient à un autre utilisateur. Les fichiers n’ont pas été ajoutés. Ajoutez-les depuis sa "
                        "fenêtre.")},
        // The other reasons, each where it can arise.
        {"en", {QStringLiteral("/run/user/1000"), Refusal::openToOthers},
         {QStringLiteral("/tmp/tavelo-1000"), Refusal::notAFolder},
         QStringLiteral("Tavelo is already open on this library, but this start cannot reach its window: the folder "
                        "“/run/user/1000” is open to other users, and “/tmp/tavelo-1000” is not a folder. The files "
                        "were not added. Add them from its window.")},
        {"en", unset, {QStringLiteral("/tmp/tavelo-1000"), Refusal::missing},
         QStringLiteral("Tavelo is already open on this library, but this start cannot reach its window: "
                        "$XDG_RUNTIME_DIR is not set, and the folder “/tmp/tavelo-1000” cannot be created. The files "
                        "were not added. Add them from its window.")},
    };
    for (const auto& c : cases) {
        // The language is scoped to one loop pass, so each row's setting ends before the next row.
        const ScopedLanguage language{QString::fromUtf8(c.language)};
        EXPECT_EQ(LaterStartTexts::noChannel(c.runtime, c.temporary), c.expected) << c.language;
    }
}

} // namespace
