/*
 * Builds the image open dialog: a filter over the program's image extensions, the starting folder
 * of the purpose from DialogFolders, the sizing of FileDialogFit, and remembering the folder of
 * the first chosen file.
 */
#include "platform/widgets/PhotoPicker.h"

#include "platform/widgets/FileDialogFit.h"

#include <QFileDialog>
#include <QFileInfo>

namespace PhotoPicker {

QString nameFilter(const QString& formatsName)
{
    static const char* const extensions[] = {"jpg", "jpeg", "jpe", "png", "heic", "heif", "hif",
                                             "webp", "tif", "tiff", "bmp", "gif"};
    QStringList patterns;
    for (const char* extension : extensions)
        patterns << QStringLiteral("*.") + QLatin1String(extension);
    // Upper-case copies follow the lower-case ones: the 12 extensions give 24 patterns, from
    // "*.jpg" to "*.GIF".
    for (const char* extension : extensions)
        patterns << QStringLiteral("*.") + QString::fromLatin1(extension).toUpper();
    return formatsName + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QFileDialog* create(QWidget* parent, DialogFolders::Purpose purpose, bool multiple, const Texts& texts)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("photo-picker"));
    dialog->setWindowTitle(texts.title);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // The name says which formats; the long pattern list stays out of sight.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(nameFilter(texts.formatsName));
    dialog->setDirectory(DialogFolders::start(purpose));
    FileDialogFit::apply(dialog);
    // The dialog is the connection's context, so the handler goes with the dialog; an empty
    // selection leaves the remembered folder as it was.
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [purpose](const QStringList& files) {
        if (!files.isEmpty())
            DialogFolders::remember(purpose, QFileInfo(files.first()).absolutePath());
    });
    return dialog;
}

} // namespace PhotoPicker
