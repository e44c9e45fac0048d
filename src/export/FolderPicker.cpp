#include "export/FolderPicker.h"

#include "document/AppLanguage.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTimer>

FolderPicker& FolderPicker::shared()
{
    static FolderPicker picker;
    return picker;
}

void FolderPicker::pick(QWidget* parent, std::function<void(const QString&)> completion)
{
    completion_ = std::move(completion);
    if (testAnswer_) {
        QTimer::singleShot(0, this, [this, answer = (*testAnswer_)()] {
            if (answer)
                chosen(*answer);
            else
                completion_ = nullptr;
        });
        return;
    }
    if (dialog_)
        dialog_->close();
    auto* dialog = new QFileDialog(parent, AppLanguage::text("选择导出文件夹", "Choose a folder to export to",
                                                             "Choisir le dossier d’export"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    dialog->setDirectory(QDir(pictures).exists() ? pictures : QDir::homePath());
    connect(dialog, &QFileDialog::fileSelected, this, [this, dialog](const QString& folder) {
        if (dialog_ == dialog)
            chosen(folder);
    });
    connect(dialog, &QDialog::rejected, this, [this, dialog] {
        if (dialog_ == dialog)
            completion_ = nullptr;
    });
    dialog_ = dialog;
    dialog->open();
}

void FolderPicker::chosen(const QString& folder)
{
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (completion && !folder.isEmpty())
        completion(folder);
}

void FolderPicker::setAnswerForTesting(std::optional<std::function<std::optional<QString>()>> answer)
{
    testAnswer_ = std::move(answer);
}
