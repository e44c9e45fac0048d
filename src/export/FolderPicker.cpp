/*
 * Shows one folder dialog at a time, or a test answer, and hands the chosen folder to the
 * completion stored by the latest pick. pick stores the completion first, then either schedules
 * the test answer or opens a window-modal directory dialog. chosen is the one path that calls a
 * completion, and it also remembers the folder for later export dialogs. The dialog_ == dialog
 * checks stop a closed older dialog's signals from reaching a newer pick's completion.
 */
#include "export/FolderPicker.h"

#include "document/AppLanguage.h"
#include "platform/DialogFolders.h"
#include "platform/widgets/FileDialogFit.h"

#include <QFileDialog>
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
        // The test answer is computed now but delivered on the next event-loop turn; nullopt
        // stands for Cancel and only drops the completion.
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
    dialog->setDirectory(DialogFolders::start(DialogFolders::Purpose::exporting));
    FileDialogFit::apply(dialog);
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
    // The slot is emptied before the call, so a completion that starts another pick keeps its new
    // completion; an empty folder drops this one uncalled.
    auto completion = std::move(completion_);
    completion_ = nullptr;
    if (folder.isEmpty())
        return;
    DialogFolders::remember(DialogFolders::Purpose::exporting, folder);
    if (completion)
        completion(folder);
}

void FolderPicker::setAnswerForTesting(std::optional<std::function<std::optional<QString>()>> answer)
{
    testAnswer_ = std::move(answer);
}
