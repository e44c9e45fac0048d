/*
 * Turns pipeline failures into messages in the interface language. errorDescription picks one of
 * three translations per kind through AppLanguage::text. what() caches the UTF-8 form of that
 * message in a member. fileSystemErrorDescription wraps a file operation's reason in a saving
 * message.
 */
#include "imaging/base/PipelineError.h"

#include "document/AppLanguage.h"

QString PipelineError::errorDescription() const
{
    switch (kind_) {
    case unreadable:
        return AppLanguage::text("无法读取这张照片，请尝试 JPEG、HEIC 或 PNG。",
                                 "Cannot read this photo. Try JPEG, HEIC or PNG.",
                                 "Impossible de lire cette photo. Essayez JPEG, HEIC ou PNG.");
    case tooLarge:
        return AppLanguage::text("输出超过安全内存上限，请选择 4096 像素。",
                                 "Output exceeds the memory limit. Choose 4096 pixels.",
                                 "L’image dépasse la limite de mémoire. Choisissez 4096 pixels.");
    case write:
        return AppLanguage::text("无法生成文件，请检查剩余储存空间。",
                                 "Could not write the file. Check available storage.",
                                 "Écriture du fichier impossible. Vérifiez l’espace disponible.");
    case fileSize:
        return AppLanguage::text("当前分辨率无法压缩到目标大小，请降低分辨率或提高大小上限。",
                                 "Cannot meet this file-size limit. Lower the resolution or raise the limit.",
                                 "Impossible de respecter cette taille. Baissez la résolution ou augmentez la limite.");
    }
    // Reached only for a kind value outside the four listed, giving an empty message.
    return {};
}

const char* PipelineError::what() const noexcept
{
    // The returned pointer stays valid until the next what() call on this object, which rebuilds
    // what_ in whatever language is current then.
    what_ = errorDescription().toUtf8();
    return what_.constData();
}

QString fileSystemErrorDescription(const FileSystemError& error)
{
    // A full disk in our words: the system's are terse and English only.
    const QString reason = error.isOutOfSpace()
                               ? AppLanguage::text("磁盘空间已满", "no space left on the disk", "le disque est plein")
                               : error.reason();
    // %1 receives the reason, with a full disk given its own translated wording.
    return AppLanguage::text("无法保存文件（%1）。", "The file could not be saved (%1).",
                             "Impossible d’enregistrer le fichier (%1).")
        .arg(reason);
}
