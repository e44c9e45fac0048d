#include "platform/widgets/PhotoPicker.h"

#include "document/AppLanguage.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace PhotoPicker {

QString nameFilter()
{
    static const char* const extensions[] = {"jpg", "jpeg", "jpe", "png", "heic", "heif", "hif", "webp", "tif", "tiff"};
    QStringList patterns;
    for (const char* extension : extensions)
        patterns << QStringLiteral("*.") + QLatin1String(extension);
    for (const char* extension : extensions)
        patterns << QStringLiteral("*.") + QString::fromLatin1(extension).toUpper();
    const QString name = AppLanguage::text("图片 — JPEG、PNG、HEIC/HEIF、WebP、TIFF",
                                           "Images — JPEG, PNG, HEIC/HEIF, WebP, TIFF",
                                           "Images — JPEG, PNG, HEIC/HEIF, WebP, TIFF");
    return name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

QString startFolder()
{
    // A missing Pictures folder would leave the dialog in the program's
    // working directory: home is the better place to start then.
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

QFileDialog* create(QWidget* parent, bool multiple)
{
    auto* dialog = new QFileDialog(parent);
    dialog->setObjectName(QStringLiteral("photo-picker"));
    // Qt names only its own dialog; a desktop's chooser shows this title.
    dialog->setWindowTitle(multiple ? AppLanguage::text("选择照片", "Choose photos", "Choisir des photos")
                                    : AppLanguage::text("选择图片", "Choose an image", "Choisir une image"));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    // The name says which formats; the long pattern list stays out of sight.
    dialog->setOption(QFileDialog::HideNameFilterDetails);
    dialog->setNameFilter(nameFilter());
    dialog->setDirectory(startFolder());
    return dialog;
}

} // namespace PhotoPicker
