/*
 * Builds the import texts the user reads, each picked by AppLanguage::text from a Chinese, an
 * English and a French variant. Each function branches on its counts: one item gets its own
 * singular wording, and a failure of every item is reported without mentioning imported ones.
 * Numbered variants are QStringLiterals with a %1 placeholder that arg fills in. The functions
 * keep no state and can be called in any order.
 */
#include "workspace/editor/ImportMessages.h"

#include "document/AppLanguage.h"

namespace ImportMessages {

namespace {

// Plain decimal text of a count; both sides of the progress fraction use it.
QString n(int value)
{
    return QString::number(value);
}

} // namespace

QString progress(int position, int count)
{
    // Joins the word, a space and position/count. Position 3 and count 12 give "Importing 3/12" in
    // English. The two numbers are not checked against each other, so they print as given.
    return AppLanguage::text("正在导入", "Importing", "Importation") + QLatin1Char(' ') + n(position) + QLatin1Char('/')
           + n(count);
}

QString limit(int added)
{
    // Zero and one have wordings of their own, because the %1 form would read "the first 1" or
    // speak of photos that were not added.
    if (added == 0)
        return AppLanguage::text("一次最多编辑 50 张，未添加照片。", "Up to 50 photos per session. No photo was added.",
                                 "50 photos maximum par session. Aucune photo n’a été ajoutée.");
    if (added == 1)
        return AppLanguage::text("一次最多编辑 50 张，已添加第 1 张。",
                                 "Up to 50 photos per session. Added the first one.",
                                 "50 photos maximum par session. La première a été ajoutée.");
    // Every other value goes through %1; added 7 gives "Up to 50 photos per session. Added the
    // first 7."
    return AppLanguage::text(QStringLiteral("一次最多编辑 50 张，已添加前 %1 张。"),
                             QStringLiteral("Up to 50 photos per session. Added the first %1."),
                             QStringLiteral("50 photos maximum par session. Les %1 premières ont été ajoutées."))
        .arg(added);
}

QString photosUnreadable(int failed, int imported)
{
    // With nothing imported, only the failures are mentioned; failed 3 gives "None of the 3 photos
    // could be read."
    if (imported == 0) {
        if (failed == 1)
            return AppLanguage::text("这张照片无法读取。", "The photo could not be read.",
                                     "La photo n’a pas pu être lue.");
        return AppLanguage::text(QStringLiteral("%1 张照片都无法读取。"),
                                 QStringLiteral("None of the %1 photos could be read."),
                                 QStringLiteral("Aucune des %1 photos n’a pu être lue."))
            .arg(failed);
    }
    // Otherwise the text is a failure count followed by a note on the rest; failed 2 and imported
    // 1 give "2 photos could not be read. The other one was imported." Each head ends in its own
    // separator, so the tail is appended directly.
    const QString head = failed == 1
                             ? AppLanguage::text("有 1 张照片无法读取，", "1 photo could not be read. ",
                                                 "1 photo n’a pas pu être lue. ")
                             : AppLanguage::text(QStringLiteral("有 %1 张照片无法读取，"),
                                                 QStringLiteral("%1 photos could not be read. "),
                                                 QStringLiteral("%1 photos n’ont pas pu être lues. "))
                                   .arg(failed);
    const QString tail = imported == 1 ? AppLanguage::text("另一张已导入。", "The other one was imported.",
                                                           "L’autre a été importée.")
                                       : AppLanguage::text("其余已导入。", "The others were imported.",
                                                           "Les autres ont été importées.");
    return head + tail;
}

QString filesUnreadable(int failed, int imported)
{
    // A total failure is split as in photosUnreadable, but a partial failure gives only the failed
    // count, with no note on the imported files.
    if (imported == 0 && failed == 1)
        return AppLanguage::text("这个文件无法读取。", "The file could not be read.", "Le fichier n’a pas pu être lu.");
    if (imported == 0)
        return AppLanguage::text(QStringLiteral("%1 个文件都无法读取。"),
                                 QStringLiteral("None of the %1 files could be read."),
                                 QStringLiteral("Aucun des %1 fichiers n’a pu être lu."))
            .arg(failed);
    if (failed == 1)
        return AppLanguage::text("有 1 个文件无法读取。", "1 file could not be read.", "1 fichier illisible.");
    return AppLanguage::text(QStringLiteral("有 %1 个文件无法读取。"), QStringLiteral("%1 files could not be read."),
                             QStringLiteral("%1 fichiers illisibles."))
        .arg(failed);
}

} // namespace ImportMessages
