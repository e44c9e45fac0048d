/*
 * Tests the share sheet's "Open with default app" button against a stubbed desktop opener that
 * records each file it receives and fails on chosen names. Each case builds a fresh window and
 * sheet, clicks the button, and checks that both files are handed over. It then waits for the
 * unanswered-open alert and checks its title and folder line. Last, it checks what the alert's
 * copy-location button puts on the clipboard.
 */
#include "export/ShareSheet.h"
#include "platform/DesktopOpener.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "ui/controls/TaveloButton.h"

#include <QClipboard>
#include <QDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// "Open with default app" hands each file to the desktop; where no
// application opens them, one alert names the first file and its folder.
TEST(ShareSheet, OpenWithDefaultAppTellsWhatNothingOpened)
{
    // An empty `failing` list means every file opens, and an empty `alertTitle` means no alert is
    // expected; the third case fails both files yet expects a single alert naming only the first.
    const struct {
        const char* what;
        QStringList failing;   // file names the desktop does not open
        QString alertTitle;    // none: no alert
    } cases[] = {
        {"every file opened", {}, {}},
        {"one file not opened", {QStringLiteral("b-framed.jpg")}, QStringLiteral("No app could open “b-framed.jpg”")},
        {"none opened: one alert", {QStringLiteral("a-framed.jpg"), QStringLiteral("b-framed.jpg")},
         QStringLiteral("No app could open “a-framed.jpg”")},
    };
    // The destructor clears the stub when the test ends, including an early return from a failed
    // ASSERT, so the handler never outlives this test.
    const struct Reset {
        ~Reset() { DesktopOpener::setHandlerForTesting({}); }
    } reset;
    QTemporaryDir folder;
    const QStringList files{folder.filePath(QStringLiteral("a-framed.jpg")), folder.filePath(QStringLiteral("b-framed.jpg"))};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList opened;
        // The stub receives a URL, so it compares only the file name against `failing`; comparing
        // `opened` to `files` shows both files are tried, in order, even when one fails.
        DesktopOpener::setHandlerForTesting([&](const QUrl& file) {
            opened << file.toLocalFile();
            return !c.failing.contains(QFileInfo(file.toLocalFile()).fileName());
        });
        QWidget window;
        ShareSheet sheet(files, &window);
        sheet.show();
        QTest::mouseClick(sheet.findChild<TaveloButton*>(QStringLiteral("share-open")), Qt::LeftButton);
        EXPECT_EQ(opened, files);
        // The alert may appear after the click returns, so this polls for up to 1000 ms; `settle`
        // then runs pending events so that a second alert would also be counted.
        const bool alerted = waitUntil(
            [&] { return !sheet.findChildren<QDialog*>(QStringLiteral("share-open-unanswered")).isEmpty(); }, 1000);
        settle();
        const QList<QDialog*> alerts = sheet.findChildren<QDialog*>(QStringLiteral("share-open-unanswered"));
        // These must be ASSERTs: `alerts.first()` below would be invalid on an empty list.
        ASSERT_EQ(alerted, !c.alertTitle.isEmpty());
        ASSERT_EQ(alerts.size(), alerted ? 1 : 0);
        if (!alerted)
            continue;
        QStringList texts;
        for (const QLabel* label : alerts.first()->findChildren<QLabel*>())
            texts << label->text();
        EXPECT_TRUE(texts.contains(c.alertTitle)) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("The photo is in the folder “%1”.").arg(folder.path())))
            << texts.join(u'|').toStdString();
        QTest::mouseClick(alerts.first()->findChild<TaveloButton*>(QStringLiteral("share-open-copy-location")),
                          Qt::LeftButton);
        // In the second case, this is the folder path joined with b-framed.jpg.
        EXPECT_EQ(QGuiApplication::clipboard()->text(), folder.filePath(c.failing.first()));
    }
}

} // namespace
