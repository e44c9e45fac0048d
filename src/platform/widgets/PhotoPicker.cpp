#include "platform/widgets/PhotoPicker.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace PhotoPicker {

QString nameFilter(const QString& formatsName)
{
    static const char* const extensions[] = {"jpg", "jpeg", "jpe", "png", "heic", "heif", "hif", "webp", "tif", "tiff"};
    QStringList patterns;
    for (const char* extension : extensions)
        patterns << QStringLiteral("*.") + QLatin1String(extension);
    for (const char* extension : extensions)
        patterns << QStringLiteral("*.") + QString::fromLatin1(extension).toUpper();
    return formatsName + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString startFolder()
{
    // A missing Pictures folder would leave the dialog in the program's
    // working directory: home is the better place to start then.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

QFileDialog* create(QWidget* parent, bool multiple, const Texts& texts)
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
    dialog->setDirectory(startFolder());
    return dialog;
}

} // namespace PhotoPicker
