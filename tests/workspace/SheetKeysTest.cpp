// Escape and Ctrl+Q in every sheet and studio over the editor window. Escape
// in a text field only leaves the field; Escape and Ctrl+Q ask before a
// studio's work is thrown away and nowhere else; Ctrl+Q quits from anywhere
// and writes the session as closing the window does.
#include "collage/studio/CollageStudio.h"
#include "document/EditorModel.h"
#include "platform/Preferences.h"
#include "signature/HandwritingController.h"
#include "signature/HandwritingStudio.h"
#include "support/EditorFixtures.h"
#include "support/TestSupport.h"
#include "ui/controls/TaveloButton.h"
#include "ui/dialogs/AlertDialog.h"
#include "workspace/editor/EditorView.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shown editor window on a library of its own, with two photos, whose
// session is written only when something asks for it at once.
class Window {
public:
    Window()
    {
        Preferences::shared().setValue(PreferenceKey::windowSized, true);
        view = std::make_unique<EditorView>(
            std::make_unique<EditorModel>(true, testOptions(previews, std::chrono::minutes(10))));
        view->resize(1200, 760);
        view->show();
        QApplication::setActiveWindow(view.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        view->model().append({makePhoto(QStringLiteral("A")), makePhoto(QStringLiteral("B"))});
        view->model().flushPendingSave(); // the append's own save lands first
        QFile::remove(session());
    }
    ~Window()
    {
        view.reset();
        Preferences::shared().remove(PreferenceKey::windowSized);
    }

    QString session() const { return library.filePath(QStringLiteral("session.json")); }

    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return view->findChild<T*>(name);
    }

    // The dialog called `name`, once it shows; made the active window, as a
    // person's click on it would.
    QDialog* shown(const QString& name) const
    {
        QDialog* dialog = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            dialog = find<QDialog>(name);
            return dialog && dialog->isVisible();
        })) << name.toStdString();
        if (dialog) {
            QApplication::setActiveWindow(dialog);
            EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        }
        return dialog;
    }

    // Where a key pressed now goes: the focused widget of `dialog`, else the dialog.
    static QWidget* keyTarget(QDialog* dialog)
    {
        QWidget* focus = QApplication::focusWidget();
        return focus && focus->window() == dialog ? focus : dialog;
    }

    ScopedLibrary library;
    ScopedLanguage english{QStringLiteral("en")};
    std::shared_ptr<FakePreviewSource> previews = std::make_shared<FakePreviewSource>();
    std::unique_ptr<EditorView> view;
};

// A line through the middle of the signing canvas.
void scribble(QDialog* studio)
{
    InkCanvas* canvas = static_cast<HandwritingStudio*>(studio)->controller().workspace()->canvas();
    const QPoint c = canvas->rect().center();
    QTest::mousePress(canvas, Qt::LeftButton, {}, c - QPoint(60, 0));
    for (int x = -60; x <= 60; x += 20) {
        const QPoint p = c + QPoint(x, x / 4);
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(canvas, &move);
    }
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, c + QPoint(60, 15));
}

// The film-strip layout, whose edge print the studio then shows.
void chooseFilmStrip(QDialog* studio)
{
    auto* collage = static_cast<CollageStudio*>(studio);
    collage->findChild<QAbstractButton*>(QStringLiteral("collage-layout-filmstrip"))->click();
    collage->state().setTab(1);
}

// The signing studio still holds its line.
bool holdsLine(QDialog* studio)
{
    return static_cast<HandwritingStudio*>(studio)->current().drawing.strokes.size() == 1;
}

// The collage studio still shows the film strip.
bool holdsFilmStrip(QDialog* studio)
{
    return static_cast<CollageStudio*>(studio)->state().preset().film;
}

// Each sheet and studio, how it is opened and, for a studio, how a person
// gives it work to lose, how to see that work is still there, and the
// object names of its question.
struct Sheet {
    const char* name;
    std::function<void(Window&)> open;
    std::function<void(QDialog*)> change; // empty: the sheet holds no work of its own
    std::function<bool(QDialog*)> kept = {};
    const char* question = "";
    const char* discard = "";
    const char* keep = "";
};

const QList<Sheet>& sheets()
{
    static const QList<Sheet> list{
        {"settings-sheet", [](Window& w) { w.view->state().setSettingsSheet(true); }, {}},
        {"export-sheet", [](Window& w) { w.find<QAbstractButton>(QStringLiteral("export-to-pictures"))->click(); },
         {}},
        {"collage-studio", [](Window& w) { w.find<QAbstractButton>(QStringLiteral("collage"))->click(); },
         chooseFilmStrip, holdsFilmStrip, "collage-discard-alert", "collage-discard", "collage-keep"},
        {"handwriting-studio", [](Window& w) { w.view->state().setHandwritingSheet(true); }, scribble, holdsLine,
         "signing-discard-alert", "signing-discard", "signing-keep"},
    };
    return list;
}

// The discard question over `sheet`, when it shows.
AlertDialog* questionOf(QDialog* sheet, const Sheet& row)
{
    for (auto* alert : sheet->findChildren<AlertDialog*>(QString::fromLatin1(row.question)))
        if (alert->isVisible())
            return alert;
    return nullptr;
}

} // namespace

TEST(SheetKeys, CtrlQQuitsFromEverySheetUnchangedAndWritesTheSession)
{
    for (const Sheet& row : sheets()) {
        SCOPED_TRACE(row.name);
        Window window;
        row.open(window);
        QPointer<QDialog> sheet = window.shown(QString::fromLatin1(row.name));
        ASSERT_TRUE(sheet);
        QTest::keyClick(Window::keyTarget(sheet), Qt::Key_Q, Qt::ControlModifier);
        // No question: nothing would be lost.
        EXPECT_FALSE(window.view->isVisible());
        EXPECT_TRUE(!sheet || !sheet->isVisible());
        EXPECT_TRUE(QFile::exists(window.session()));
    }
}

TEST(SheetKeys, CtrlQAsksFirstWhereStudioWorkWouldBeLost)
{
    for (const Sheet& row : sheets()) {
        if (!row.change)
            continue;
        SCOPED_TRACE(row.name);
        Window window;
        const qsizetype photos = window.view->model().photos().size();
        row.open(window);
        QPointer<QDialog> studio = window.shown(QString::fromLatin1(row.name));
        ASSERT_TRUE(studio);
        row.change(studio);

        QTest::keyClick(Window::keyTarget(studio), Qt::Key_Q, Qt::ControlModifier);
        AlertDialog* question = questionOf(studio, row);
        ASSERT_NE(nullptr, question);
        EXPECT_TRUE(window.view->isVisible());
        EXPECT_TRUE(studio->isVisible());
        EXPECT_FALSE(QFile::exists(window.session()));
        // A second Ctrl+Q while the question shows asks nothing more.
        QTest::keyClick(question, Qt::Key_Q, Qt::ControlModifier);
        EXPECT_EQ(question, questionOf(studio, row));

        // Keep Editing: the studio and its work stay, and no quit follows later.
        question->findChild<TaveloButton*>(QString::fromLatin1(row.keep))->click();
        EXPECT_TRUE(window.view->isVisible());
        ASSERT_TRUE(studio && studio->isVisible());
        EXPECT_TRUE(row.kept(studio));

        QTest::keyClick(Window::keyTarget(studio), Qt::Key_Q, Qt::ControlModifier);
        question = questionOf(studio, row);
        ASSERT_NE(nullptr, question);
        question->findChild<TaveloButton*>(QString::fromLatin1(row.discard))->click();
        EXPECT_FALSE(window.view->isVisible());
        EXPECT_TRUE(!studio || !studio->isVisible());
        EXPECT_TRUE(QFile::exists(window.session()));
        EXPECT_EQ(photos, window.view->model().photos().size());
        EXPECT_FALSE(window.view->model().current()->settings.handwritingFile.has_value());
    }
}

TEST(SheetKeys, EscapeClosesEverySheetAndAsksOnlyForStudioWork)
{
    for (const Sheet& row : sheets()) {
        for (bool changed : {false, true}) {
            if (changed && !row.change)
                continue;
            SCOPED_TRACE(std::string(row.name) + (changed ? ", changed" : ", unchanged"));
            Window window;
            row.open(window);
            QPointer<QDialog> sheet = window.shown(QString::fromLatin1(row.name));
            ASSERT_TRUE(sheet);
            if (changed)
                row.change(sheet);
            QTest::keyClick(Window::keyTarget(sheet), Qt::Key_Escape);
            if (!changed) {
                EXPECT_TRUE(!sheet || !sheet->isVisible());
                EXPECT_TRUE(window.view->isVisible());
                continue;
            }
            AlertDialog* question = questionOf(sheet, row);
            ASSERT_NE(nullptr, question);
            EXPECT_TRUE(sheet->isVisible());
            // Escape in the question is Keep Editing.
            QTest::keyClick(question, Qt::Key_Escape);
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(nullptr, questionOf(sheet, row));
            EXPECT_TRUE(row.kept(sheet));
            QTest::keyClick(Window::keyTarget(sheet), Qt::Key_Escape);
            question = questionOf(sheet, row);
            ASSERT_NE(nullptr, question);
            question->findChild<TaveloButton*>(QString::fromLatin1(row.discard))->click();
            EXPECT_TRUE(!sheet || !sheet->isVisible());
            EXPECT_TRUE(window.view->isVisible());
        }
    }
}

// A person types the top edge of a film-strip collage, then presses Escape
// twice: the first leaves the field, the second asks about the collage.
TEST(SheetKeys, EscapeInTheCollageTopEdgeLeavesTheFieldFirst)
{
    Window window;
    window.find<QAbstractButton>(QStringLiteral("collage"))->click();
    QPointer<QDialog> dialog = window.shown(QStringLiteral("collage-studio"));
    ASSERT_TRUE(dialog);
    auto* studio = static_cast<CollageStudio*>(dialog.data());
    chooseFilmStrip(studio);
    studio->state().setGap(0.03);
    auto* top = studio->findChild<QLineEdit*>(QStringLiteral("collage-film-top"));
    auto* start = studio->findChild<QSpinBox*>(QStringLiteral("collage-film-start"));
    ASSERT_TRUE(waitUntil([&] { return top->isVisible(); }));

    top->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == top; }));
    QTest::keyClicks(top, "ROLL 7");
    QTest::keyClick(top, Qt::Key_Escape);
    EXPECT_TRUE(studio->isVisible());
    EXPECT_FALSE(top->hasFocus());
    EXPECT_TRUE(studio->findChildren<AlertDialog*>().isEmpty());
    EXPECT_EQ("ROLL 7", studio->state().filmEdge().topText);

    // The numbering field is a text field too.
    start->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == start; }));
    QTest::keyClick(start, Qt::Key_Escape);
    EXPECT_TRUE(studio->isVisible());
    EXPECT_FALSE(start->hasFocus());
    EXPECT_TRUE(studio->findChildren<AlertDialog*>().isEmpty());

    QTest::keyClick(Window::keyTarget(studio), Qt::Key_Escape);
    auto* question = studio->findChild<AlertDialog*>(QStringLiteral("collage-discard-alert"));
    ASSERT_NE(nullptr, question);
    EXPECT_TRUE(question->isVisible());
    EXPECT_EQ("Discard this collage?", question->windowTitle());
    question->findChild<TaveloButton*>(QStringLiteral("collage-keep"))->click();
    EXPECT_TRUE(studio->isVisible());
    EXPECT_EQ("ROLL 7", studio->state().filmEdge().topText);
    EXPECT_DOUBLE_EQ(0.03, studio->state().gap());
}

// Only what the person made counts as work: looking around the studio
// (selecting a cell, switching tabs) or undoing a change asks nothing.
TEST(SheetKeys, LookingAroundTheCollageStudioIsNoWorkToLose)
{
    Window window;
    window.find<QAbstractButton>(QStringLiteral("collage"))->click();
    QPointer<QDialog> dialog = window.shown(QStringLiteral("collage-studio"));
    ASSERT_TRUE(dialog);
    auto* studio = static_cast<CollageStudio*>(dialog.data());
    studio->state().setTab(2);
    studio->state().tap(1);
    const double gap = studio->state().gap();
    studio->state().setGap(gap + 0.02);
    studio->state().setGap(gap);
    QTest::keyClick(Window::keyTarget(studio), Qt::Key_Escape);
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_TRUE(window.view->isVisible());
}

// The question is in the interface language; its buttons say what the
// signing studio's say.
TEST(SheetKeys, TheCollageQuestionSpeaksEachLanguage)
{
    struct Case {
        const char* language;
        const char* title;
        const char* keep;
        const char* discard;
    };
    const Case cases[] = {
        {"en", "Discard this collage?", "Keep Editing", "Discard"},
        {"fr", "Abandonner ce collage\u00a0?", "Continuer", "Abandonner"},
        {"zh", "放弃这个拼图？", "继续编辑", "放弃"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Window window;
        ScopedLanguage language{QString::fromLatin1(c.language)};
        window.find<QAbstractButton>(QStringLiteral("collage"))->click();
        QPointer<QDialog> studio = window.shown(QStringLiteral("collage-studio"));
        ASSERT_TRUE(studio);
        chooseFilmStrip(studio);
        QTest::keyClick(Window::keyTarget(studio), Qt::Key_Escape);
        auto* question = studio->findChild<AlertDialog*>(QStringLiteral("collage-discard-alert"));
        ASSERT_NE(nullptr, question);
        EXPECT_EQ(QString::fromUtf8(c.title), question->windowTitle());
        EXPECT_EQ(QString::fromUtf8(c.keep), question->findChild<TaveloButton*>("collage-keep")->text());
        EXPECT_EQ(QString::fromUtf8(c.discard), question->findChild<TaveloButton*>("collage-discard")->text());
    }
}
