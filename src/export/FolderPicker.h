#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

#include <QFileDialog>


// Asks the user for one folder to export into. The completion runs on the
// GUI thread with the chosen folder, and only when one is chosen; a second
// pick before the first returns replaces the first, whose completion is then
// never called.
class FolderPicker : public QObject {
    Q_OBJECT
public:
    static FolderPicker& shared();

    void pick(QWidget* parent, std::function<void(const QString& folder)> completion);
    bool isPicking() const { return dialog_ != nullptr; }

    // Tests answer in place of a person: a folder, or nothing for Cancel.
    // The answer arrives on the next turn of the event loop, as a dialog's would.
    void setAnswerForTesting(std::optional<std::function<std::optional<QString>()>> answer);

private:
    FolderPicker() = default;
    void chosen(const QString& folder);

    std::function<void(const QString&)> completion_;
    QPointer<QFileDialog> dialog_;
    std::optional<std::function<std::optional<QString>()>> testAnswer_;
};
