#include "export/ShareSheet.h"
#include "export/runs/ExportFailureTexts.h"
#include "export/runs/FolderExportRun.h"
#include "export/runs/FolderReveal.h"
#include "export/runs/LibraryExportRun.h"
#include "imaging/base/PipelineError.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <functional>

namespace {

// An export that goes wrong names what went wrong: the folder when the
// folder refused or went, the photo when a photo could not be made, and
// where the files are when no file manager or application opens them.
TEST(ExportFailureTexts, EachNamesItsCauseInEveryLanguage)
{
    PhotoItem named;
    named.name = QStringLiteral("L’été d’Anna");
    const PhotoItem unnamed;
    const QString folder = QStringLiteral("/home/anna/Exports");
    const struct {
        const char* language;
        std::function<QString()> text;
        QString expected;
    } cases[] = {
        {"en", [&] { return FolderExportRun::folderNotWritableText(folder); },
         QStringLiteral("Tavelo cannot write into the folder “/home/anna/Exports”. Check the folder’s permissions, "
                        "then export again.")},
        {"zh", [&] { return FolderExportRun::folderNotWritableText(folder); },
         QStringLiteral("Tavelo 无法写入文件夹“/home/anna/Exports”。请检查文件夹权限，然后重新导出。")},
        {"fr", [&] { return FolderExportRun::folderNotWritableText(folder); },
         QStringLiteral("Tavelo ne peut pas écrire dans le dossier « /home/anna/Exports ». Vérifiez les droits du "
                        "dossier, puis exportez de nouveau.")},

        {"en", [&] { return FolderExportRun::folderRemovedText(folder); },
         QStringLiteral("The folder “/home/anna/Exports” was removed during the export.")},
        {"zh", [&] { return FolderExportRun::folderRemovedText(folder); },
         QStringLiteral("导出期间，文件夹“/home/anna/Exports”已被删除。")},
        {"fr", [&] { return FolderExportRun::folderRemovedText(folder); },
         QStringLiteral("Le dossier « /home/anna/Exports » a été supprimé pendant l’export.")},

        {"en", [&] { return FolderExportRun::folderWriteFailedText(folder, QStringLiteral("x")); },
         QStringLiteral("Could not write into the folder “/home/anna/Exports” (x).")},
        {"zh", [&] { return FolderExportRun::folderWriteFailedText(folder, QStringLiteral("x")); },
         QStringLiteral("无法写入文件夹“/home/anna/Exports”（x）。")},
        {"fr", [&] { return FolderExportRun::folderWriteFailedText(folder, QStringLiteral("x")); },
         QStringLiteral("Impossible d’écrire dans le dossier « /home/anna/Exports » (x).")},

        // A full disk names the photo that did not fit and the folder.
        {"en", [&] { return ExportFailureTexts::noSpaceText(named, 2, folder); },
         QStringLiteral("Could not save “L’été d’Anna” into “/home/anna/Exports”: no space left on the disk.")},
        {"zh", [&] { return ExportFailureTexts::noSpaceText(named, 2, folder); },
         QStringLiteral("无法将“L’été d’Anna”保存到“/home/anna/Exports”：磁盘空间已满。")},
        {"fr", [&] { return ExportFailureTexts::noSpaceText(named, 2, folder); },
         QStringLiteral("Impossible d’enregistrer « L’été d’Anna » dans « /home/anna/Exports » : le disque est plein.")},
        {"en", [&] { return ExportFailureTexts::noSpaceText(unnamed, 6, folder); },
         QStringLiteral("Could not save photo 7 into “/home/anna/Exports”: no space left on the disk.")},
        {"zh", [&] { return ExportFailureTexts::noSpaceText(unnamed, 6, folder); },
         QStringLiteral("无法将第 7 张照片保存到“/home/anna/Exports”：磁盘空间已满。")},
        {"fr", [&] { return ExportFailureTexts::noSpaceText(unnamed, 6, folder); },
         QStringLiteral("Impossible d’enregistrer la photo 7 dans « /home/anna/Exports » : le disque est plein.")},
        // Saving to Pictures is all or nothing, and says so.
        {"en", [&] { return LibraryExportRun::noSpaceText(named, 2, folder); },
         QStringLiteral("Could not save “L’été d’Anna” into “/home/anna/Exports”: no space left on the disk. No photos "
                        "were saved.")},
        {"zh", [&] { return LibraryExportRun::noSpaceText(named, 2, folder); },
         QStringLiteral("无法将“L’été d’Anna”保存到“/home/anna/Exports”：磁盘空间已满。未保存照片。")},
        {"fr", [&] { return LibraryExportRun::noSpaceText(named, 2, folder); },
         QStringLiteral("Impossible d’enregistrer « L’été d’Anna » dans « /home/anna/Exports » : le disque est plein. "
                        "Aucune photo enregistrée.")},
        // A render that finds the temporary folder's disk full: our words,
        // for the user's quota too; any other failure keeps the system's.
        {"en", [] { return fileSystemErrorDescription(FileSystemError::fromErrno(QStringLiteral("/t"), ENOSPC)); },
         QStringLiteral("The file could not be saved (no space left on the disk).")},
        {"zh", [] { return fileSystemErrorDescription(FileSystemError::fromErrno(QStringLiteral("/t"), EDQUOT)); },
         QStringLiteral("无法保存文件（磁盘空间已满）。")},
        {"fr", [] { return fileSystemErrorDescription(FileSystemError::fromErrno(QStringLiteral("/t"), ENOSPC)); },
         QStringLiteral("Impossible d’enregistrer le fichier (le disque est plein).")},
        {"en", [] { return fileSystemErrorDescription(FileSystemError(QStringLiteral("/t"), QStringLiteral("x"), EIO)); },
         QStringLiteral("The file could not be saved (x).")},

        {"en", [&] { return LibraryExportRun::processingFailedText(named, 2, QStringLiteral("x")); },
         QStringLiteral("Could not process “L’été d’Anna”. The batch has not been saved to Pictures: x")},
        {"zh", [&] { return LibraryExportRun::processingFailedText(named, 2, QStringLiteral("x")); },
         QStringLiteral("无法处理“L’été d’Anna”，本组尚未保存到图片文件夹：x")},
        {"fr", [&] { return LibraryExportRun::processingFailedText(named, 2, QStringLiteral("x")); },
         QStringLiteral("Traitement de « L’été d’Anna » impossible. Rien n’a été enregistré dans Images : x")},
        // No name: its place in the batch.
        {"en", [&] { return LibraryExportRun::processingFailedText(unnamed, 6, QStringLiteral("x")); },
         QStringLiteral("Could not process photo 7. The batch has not been saved to Pictures: x")},
        {"zh", [&] { return LibraryExportRun::processingFailedText(unnamed, 6, QStringLiteral("x")); },
         QStringLiteral("无法处理第 7 张照片，本组尚未保存到图片文件夹：x")},
        {"fr", [&] { return LibraryExportRun::processingFailedText(unnamed, 6, QStringLiteral("x")); },
         QStringLiteral("Traitement de la photo 7 impossible. Rien n’a été enregistré dans Images : x")},

        {"en", [&] { return FolderReveal::unansweredTitle() + u'|' + FolderReveal::unansweredText(folder); },
         QStringLiteral("No file manager answered|Your photos are in the folder “/home/anna/Exports”.")},
        {"zh", [&] { return FolderReveal::unansweredTitle() + u'|' + FolderReveal::unansweredText(folder); },
         QStringLiteral("没有文件管理器响应|照片位于文件夹“/home/anna/Exports”中。")},
        {"fr", [&] { return FolderReveal::unansweredTitle() + u'|' + FolderReveal::unansweredText(folder); },
         QStringLiteral("Aucun gestionnaire de fichiers n’a répondu|Vos photos se trouvent dans le dossier "
                        "« /home/anna/Exports ».")},

        {"en", [&] { return ShareSheet::unopenedTitle(named.name) + u'|' + ShareSheet::unopenedText(folder); },
         QStringLiteral("No app could open “L’été d’Anna”|The photo is in the folder “/home/anna/Exports”.")},
        {"zh", [&] { return ShareSheet::unopenedTitle(named.name) + u'|' + ShareSheet::unopenedText(folder); },
         QStringLiteral("没有应用能打开“L’été d’Anna”|这张照片位于文件夹“/home/anna/Exports”中。")},
        {"fr", [&] { return ShareSheet::unopenedTitle(named.name) + u'|' + ShareSheet::unopenedText(folder); },
         QStringLiteral("Aucune app n’a pu ouvrir «\u00a0L’été d’Anna\u00a0»|La photo se trouve dans le dossier "
                        "«\u00a0/home/anna/Exports\u00a0».")},
    };
    for (const auto& c : cases) {
        const ScopedLanguage language{QString::fromUtf8(c.language)};
        EXPECT_EQ(c.text(), c.expected) << c.language;
    }
}

} // namespace
