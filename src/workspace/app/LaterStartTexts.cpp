/*
 * Composes the messages a later start shows when another running Tavelo already holds the library:
 * one when it does not answer, one when it is not listening, and one when no channel to it could
 * be made, naming why each of two folders was refused.
 */
#include "workspace/app/LaterStartTexts.h"

#include "document/AppLanguage.h"

#include <QDir>

namespace {

using TemporaryFolder::Refusal;

// Why `check`'s folder cannot be used, as a clause of a sentence.
QString reason(const TemporaryFolder::Check& check)
{
    // Shows the path with the platform's separators.
    const QString folder = QDir::toNativeSeparators(check.folder);
    // Refusal::none, and any value outside the switch, gives an empty string.
    switch (check.refusal) {
    case Refusal::unset:
        return AppLanguage::text("未设置 $XDG_RUNTIME_DIR", "$XDG_RUNTIME_DIR is not set",
                                 "$XDG_RUNTIME_DIR n’est pas défini");
    case Refusal::missing:
        // The folder is put into all three languages' texts before AppLanguage::text chooses one.
        return AppLanguage::text(QStringLiteral("无法创建文件夹“%1”").arg(folder),
                                 QStringLiteral("the folder “%1” cannot be created").arg(folder),
                                 QStringLiteral("le dossier «\u00a0%1\u00a0» ne peut pas être créé").arg(folder));
    case Refusal::notAFolder:
        return AppLanguage::text(QStringLiteral("“%1”不是文件夹").arg(folder),
                                 QStringLiteral("“%1” is not a folder").arg(folder),
                                 QStringLiteral("«\u00a0%1\u00a0» n’est pas un dossier").arg(folder));
    case Refusal::anotherUser:
        return AppLanguage::text(QStringLiteral("文件夹“%1”属于其他用户").arg(folder),
                                 QStringLiteral("the folder “%1” belongs to another user").arg(folder),
                                 QStringLiteral("le dossier «\u00a0%1\u00a0» appartient à un autre utilisateur").arg(folder));
    case Refusal::openToOthers:
        return AppLanguage::text(QStringLiteral("其他用户可以进入文件夹“%1”").arg(folder),
                                 QStringLiteral("the folder “%1” is open to other users").arg(folder),
                                 QStringLiteral("le dossier «\u00a0%1\u00a0» est ouvert aux autres utilisateurs").arg(folder));
    case Refusal::none:
        break;
    }
    return {};
}

} // namespace

namespace LaterStartTexts {

QString unanswered()
{
    // The request may still be read once the owner responds again, so this
    // does not invite a second try that could add the files twice.
    return AppLanguage::text("Tavelo 已在使用这个资料库，但没有响应。它恢复响应后，文件可能仍会被添加。",
                             "Tavelo is already open on this library but is not answering. The files may still be "
                             "added when it responds.",
                             "Tavelo est déjà ouvert sur cette bibliothèque mais ne répond pas. Les fichiers seront "
                             "peut-être ajoutés quand il répondra.");
}

QString notListening()
{
    return AppLanguage::text("Tavelo 已在使用这个资料库，但它没有接收其他启动的请求（原因见它的日志），文件未被添加。"
                             "请在它的窗口中添加。",
                             "Tavelo is already open on this library but is not listening for other starts (its log "
                             "says why), so the files were not added. Add them from its window.",
                             "Tavelo est déjà ouvert sur cette bibliothèque mais n’écoute pas les autres lancements "
                             "(son journal dit pourquoi)\u00a0: les fichiers n’ont pas été ajoutés. Ajoutez-les depuis "
                             "sa fenêtre.");
}

// The runtime folder's reason fills the first clause and the temporary folder's the second: an
// unset variable and an open /tmp/x give ": $XDG_RUNTIME_DIR is not set, and the folder “/tmp/x”
// is open to other users."
QString noChannel(const TemporaryFolder::Check& runtime, const TemporaryFolder::Check& temporary)
{
    const QString first = reason(runtime);
    const QString second = reason(temporary);
    return AppLanguage::text(
        QStringLiteral("Tavelo 已在使用这个资料库，但这次启动无法联系到它的窗口：%1，且%2。文件未被添加。"
                       "请在它的窗口中添加。")
            .arg(first, second),
        QStringLiteral("Tavelo is already open on this library, but this start cannot reach its window: %1, and %2. "
                       "The files were not added. Add them from its window.")
            .arg(first, second),
        QStringLiteral("Tavelo est déjà ouvert sur cette bibliothèque, mais ce lancement ne peut pas joindre sa "
                       "fenêtre\u00a0: %1, et %2. Les fichiers n’ont pas été ajoutés. Ajoutez-les depuis sa fenêtre.")
            .arg(first, second));
}

} // namespace LaterStartTexts
