/*
 * Builds the share dialog for a list of saved files: a heading, three bordered action buttons and
 * a prominent Done button, stacked in one column. Each action works on the list kept in files_.
 * Reveal passes the first file's folder and the whole list to FolderReveal, copy puts the
 * clipboardData form on the system clipboard, and open asks the desktop to open each file. The
 * static text helpers build the alert shown when a file does not open, in the interface language.
 */
#include "export/ShareSheet.h"

#include "document/AppLanguage.h"
#include "export/runs/FolderReveal.h"
#include "platform/DesktopOpener.h"
#include "ui/controls/TaveloButton.h"
#include "ui/dialogs/UnopenedAlert.h"
#include "ui/style/Typography.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

// Makes one of the three bordered actions at the same minimum height (34) as Done, so the column
// lines up; `parent` owns the widget through Qt's parent-child ownership.
TaveloButton* action(const QString& objectName, const QString& symbol, const QString& title, QWidget* parent)
{
    auto* button = new TaveloButton(parent);
    button->setObjectName(objectName);
    button->setLook(TaveloButton::Look::bordered);
    button->setSymbol(symbol);
    button->setText(title);
    button->setMinimumHeight(34);
    return button;
}

} // namespace

ShareSheet::ShareSheet(const QStringList& files, QWidget* parent)
    : TaveloDialog(parent)
    , files_(files)
{
    setObjectName(QStringLiteral("share-sheet"));
    setBackgroundRole(QPalette::Base);
    setMinimumWidth(320);
    // One text serves as both window title and heading, so both show the interface language chosen
    // at construction.
    const QString title = AppLanguage::text("分享", "Share", "Partager");
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 16);
    column->setSpacing(10);
    auto* heading = new QLabel(title, this);
    heading->setFont(Typography::font(Typography::TextStyle::headline));
    column->addWidget(heading);

    auto* reveal = action(QStringLiteral("share-reveal"), QStringLiteral("folder"),
                          AppLanguage::text("在文件夹中显示", "Show in folder", "Afficher dans le dossier"), this);
    // The folder is taken from the first file only, and the whole list goes along with it; an
    // empty list does nothing.
    connect(reveal, &QAbstractButton::clicked, this, [this] {
        if (!files_.isEmpty())
            FolderReveal::show(this, QFileInfo(files_.first()).absolutePath(), files_);
    });
    auto* copy = action(QStringLiteral("share-copy"), QStringLiteral("square.and.arrow.up"),
                        AppLanguage::text("拷贝照片", "Copy photos", "Copier les photos"), this);
    // A new QMimeData is built on every click, and the clipboard takes ownership of it.
    connect(copy, &QAbstractButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setMimeData(clipboardData(files_)); });
    auto* open = action(QStringLiteral("share-open"), QStringLiteral("photo.badge.plus"),
                        AppLanguage::text("用默认应用打开", "Open with default app", "Ouvrir avec l’app par défaut"),
                        this);
    connect(open, &QAbstractButton::clicked, this, &ShareSheet::openFiles);
    auto* done = new TaveloButton(this);
    done->setObjectName(QStringLiteral("share-done"));
    done->setLook(TaveloButton::Look::prominent);
    done->setText(AppLanguage::text("完成", "Done", "OK"));
    done->setMinimumHeight(34);
    connect(done, &QAbstractButton::clicked, this, &QDialog::accept);
    // The cast to QWidget* lets the three different button pointers share one initializer list;
    // they are added in this order, below the heading.
    for (QWidget* w : {static_cast<QWidget*>(reveal), static_cast<QWidget*>(copy), static_cast<QWidget*>(open)})
        column->addWidget(w);
    // Done sits 6 pixels further down than the column's usual spacing of 10.
    column->addSpacing(6);
    column->addWidget(done);
}

void ShareSheet::openFiles()
{
    // One alert per click: the other files are most likely of the same kind,
    // which no application takes.
    auto told = std::make_shared<bool>(false);
    for (const QString& file : files_) {
        DesktopOpener::open(QUrl::fromLocalFile(file), this, [this, file, told] {
            // std::exchange sets the flag and returns its old value, so only the first file that
            // fails shows an alert. For example, three files that all fail give one alert, naming
            // whichever reported first. The shared_ptr keeps the flag alive after the loop
            // returns.
            if (std::exchange(*told, true))
                return;
            const QFileInfo info(file);
            // The alert carries the file name in its title, the folder in its text, and the full
            // path with native separators.
            UnopenedAlert::show(this, QStringLiteral("share-open"),
                                {unopenedTitle(info.fileName()), unopenedText(info.absolutePath()),
                                 QDir::toNativeSeparators(file)});
        });
    }
}

QString ShareSheet::unopenedTitle(const QString& name)
{
    // The French text puts non-breaking spaces inside the guillemets around the name.
    return AppLanguage::text(QStringLiteral("没有应用能打开“%1”").arg(name),
                             QStringLiteral("No app could open “%1”").arg(name),
                             QStringLiteral("Aucune app n’a pu ouvrir «\u00a0%1\u00a0»").arg(name));
}

QString ShareSheet::unopenedText(const QString& folder)
{
    // The folder is shown with the platform's separators, for example backslashes on Windows.
    const QString shown = QDir::toNativeSeparators(folder);
    return AppLanguage::text(QStringLiteral("这张照片位于文件夹“%1”中。").arg(shown),
                             QStringLiteral("The photo is in the folder “%1”.").arg(shown),
                             QStringLiteral("La photo se trouve dans le dossier «\u00a0%1\u00a0».").arg(shown));
}

QMimeData* ShareSheet::clipboardData(const QStringList& files)
{
    auto* data = new QMimeData;
    QList<QUrl> urls;
    QByteArray gnome = "copy";
    for (const QString& file : files) {
        const QUrl url = QUrl::fromLocalFile(file);
        urls << url;
        gnome += '\n' + url.toEncoded();
    }
    data->setUrls(urls);
    // GNOME-style file managers paste copied files from this form.
    data->setData(QStringLiteral("x-special/gnome-copied-files"), gnome);
    return data;
}
