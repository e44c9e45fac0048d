// Pasting into every text field of the window, its sheets and its studios,
// the way a person does it (click, Ctrl+A, Ctrl+V, Tab), with whatever the
// clipboard holds: plain text, HTML, addresses, a picture, a megabyte of
// text, or nothing at all (what another program leaves when it quits). The
// paste never breaks the program, a field takes the plain text offered, and
// afterwards shows what the photo or studio holds. Fields start empty, so a
// paste also brings a layer that had nothing to show onto the photo. Run it
// under the sanitizer build too: a widget touched after it was rebuilt inside
// its own event only shows there.
#include "WorkspaceFixture.h"

#include "collage/studio/CollageStudio.h"
#include "ui/TextEntry.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSpinBox>
#include <QTextEdit>

#include <functional>
#include <optional>

namespace {

const QString summer = QStringLiteral("Summer in Arles");

QString megabyte()
{
    QString text;
    text.reserve(1 << 20);
    while (text.size() < (1 << 20))
        text += QStringLiteral("light on the water, ");
    text.truncate(1 << 20);
    return text;
}

// One clipboard content, the text a field shows after taking it (where
// that is certain), and whether it holds no plain text at all.
struct Clip {
    const char* name;
    std::function<QMimeData*()> make; // null: the clipboard is cleared
    std::optional<QString> text;
    bool textless = false;
};

const QList<Clip>& clips()
{
    static const QList<Clip> list{
        {"plain text",
         [] {
             auto* data = new QMimeData;
             data->setText(summer);
             return data;
         },
         summer},
        {"HTML with its text",
         [] {
             auto* data = new QMimeData;
             data->setHtml(QStringLiteral("<p><b>Summer</b> in <i>Arles</i></p>"));
             data->setText(summer);
             return data;
         },
         summer},
        {"HTML alone",
         [] {
             auto* data = new QMimeData;
             data->setHtml(QStringLiteral("<p><b>Summer</b> in <i>Arles</i></p>"));
             return data;
         },
         std::nullopt, true},
        {"addresses",
         [] {
             auto* data = new QMimeData;
             data->setUrls({QUrl::fromLocalFile(QStringLiteral("/home/someone/Pictures/arles.jpg")),
                            QUrl(QStringLiteral("https://example.org/arles?summer=1"))});
             return data;
         },
         std::nullopt},
        {"a picture",
         [] {
             auto* data = new QMimeData;
             QImage picture(64, 48, QImage::Format_RGB32);
             picture.fill(Qt::darkCyan);
             data->setImageData(picture);
             return data;
         },
         std::nullopt, true},
        {"a megabyte of text",
         [] {
             auto* data = new QMimeData;
             data->setText(megabyte());
             return data;
         },
         megabyte()},
        // What the clipboard offers once the program that copied has quit.
        {"an offer of nothing", [] { return new QMimeData; }, std::nullopt, true},
        {"no data at all", nullptr, std::nullopt, true},
    };
    return list;
}

void setClipboard(const Clip& clip)
{
    if (clip.make)
        QGuiApplication::clipboard()->setMimeData(clip.make());
    else
        QGuiApplication::clipboard()->clear();
}

// What a field shows.
QString shown(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* text = qobject_cast<QTextEdit*>(field))
        return text->toPlainText();
    if (auto* spin = qobject_cast<QSpinBox*>(field))
        return QString::number(spin->value());
    return {};
}

// Numbers agree by value ("3" and "3.0"), texts exactly.
bool agrees(const QString& shownText, const QString& held)
{
    if (shownText == held)
        return true;
    bool a = false, b = false;
    const double x = QLocale().toDouble(shownText, &a);
    const double y = held.toDouble(&b);
    return a && b && x == y;
}

class Paste : public WorkspaceFixture {
protected:
    Paste()
    {
        addPhotos({QStringLiteral("A"), QStringLiteral("B")});
    }

    // Every layer shown and empty, no film options, the canvas at `preset`.
    void emptyLayers(FrameStyle style, CanvasPreset preset = CanvasPreset::red)
    {
        edit([&](FrameSettings& s) {
            s.style = style;
            s.preset = preset;
            s.film.reset();
            for (TextLayer& layer : s.layers) {
                layer.visible = true;
                layer.text.clear();
            }
        });
    }

    FrameSettings settings() const { return model->current()->settings; }
    CollageStudio* collage() const { return find<CollageStudio>(QStringLiteral("collage-studio")); }

    // A part of the window: how it is shown and emptied, where its fields
    // live, and what the document holds for each of its fields.
    struct Screen {
        const char* name;
        std::function<void(Paste&)> show;
        std::function<void(Paste&)> empty;
        std::function<QWidget*(Paste&)> root;
        QHash<QString, std::function<QString(Paste&)>> held;
    };

    static QList<Screen> screens()
    {
        QHash<QString, std::function<QString(Paste&)>> layers;
        for (int i = 0; i < 7; ++i)
            layers.insert(QStringLiteral("layer-text-%1").arg(i),
                          [i](Paste& p) { return p.settings().layers[i].text; });
        const auto film = [](Paste& p) { return p.settings().filmOrDefault(); };
        return {
            {"the Text tab",
             [](Paste& p) { p.state->setInspectorTab(InspectorTab::text); },
             [](Paste& p) { p.emptyLayers(FrameStyle::simple); },
             [](Paste& p) { return p.find(QStringLiteral("inspector-text")); }, layers},
            {"the Adjust tab of an instant frame",
             [](Paste& p) { p.state->setInspectorTab(InspectorTab::adjust); },
             [](Paste& p) { p.emptyLayers(FrameStyle::instant); },
             [](Paste& p) { return p.find(QStringLiteral("inspector-adjust")); },
             {{QStringLiteral("instant-bottom-text"),
               [](Paste& p) { return p.settings().layers[LayerIndex::title].text; }}}},
            {"the Adjust tab of a film frame on a custom canvas",
             [](Paste& p) { p.state->setInspectorTab(InspectorTab::adjust); },
             [](Paste& p) { p.emptyLayers(FrameStyle::film, CanvasPreset::custom); },
             [](Paste& p) { return p.find(QStringLiteral("inspector-adjust")); },
             {{QStringLiteral("film-stock-name"), [film](Paste& p) { return film(p).stock; }},
              {QStringLiteral("film-top-label"), [film](Paste& p) { return film(p).topLabel.value_or(QString()); }},
              {QStringLiteral("film-bottom-label"),
               [film](Paste& p) { return film(p).bottomLabel.value_or(QString()); }},
              {QStringLiteral("film-number"), [film](Paste& p) { return QString::number(film(p).number); }},
              {QStringLiteral("canvas-custom-width"),
               [](Paste& p) { return QString::number(p.settings().customWidth); }},
              {QStringLiteral("canvas-custom-height"),
               [](Paste& p) { return QString::number(p.settings().customHeight); }}}},
            {"the collage studio's edge print",
             [](Paste& p) {
                 p.find<QAbstractButton>(QStringLiteral("collage"))->click();
                 ASSERT_TRUE(waitUntil([&] { return p.collage() && p.collage()->isVisible(); }));
                 p.collage()->findChild<QAbstractButton*>(QStringLiteral("collage-layout-filmstrip"))->click();
                 p.collage()->state().setTab(1);
             },
             [](Paste& p) {
                 FilmEdge edge = p.collage()->state().filmEdge();
                 edge.topText.clear();
                 p.collage()->state().setFilmEdge(edge);
             },
             [](Paste& p) { return static_cast<QWidget*>(p.collage()); },
             {{QStringLiteral("collage-film-top"),
               [](Paste& p) { return p.collage()->state().filmEdge().topText; }},
              {QStringLiteral("collage-film-start"),
               [](Paste& p) { return QString::number(p.collage()->state().filmEdge().startNumber); }}}},
            {"the style name sheet", [](Paste& p) { p.state->setNameSheet(true); },
             [](Paste& p) { p.state->setPresetName(QString()); },
             [](Paste& p) { return p.find(QStringLiteral("style-name-alert")); },
             {{QStringLiteral("style-name-field"), [](Paste& p) { return p.state->presetName(); }}}},
        };
    }

    // The shown text fields under `root`.
    static QList<QWidget*> fieldsUnder(QWidget* root)
    {
        QList<QWidget*> fields;
        for (QWidget* widget : root->findChildren<QWidget*>()) {
            // A spin box's own line is the spin box's.
            const bool part = qobject_cast<QAbstractSpinBox*>(widget->parentWidget());
            if (TextEntry::isField(widget) && widget->isVisible() && !part)
                fields << widget;
        }
        return fields;
    }

    // The shown text fields of `screen`, but for the fields of numbers.
    QList<QPointer<QWidget>> textFields(const Screen& screen)
    {
        QList<QPointer<QWidget>> fields;
        QWidget* root = screen.root(*this);
        EXPECT_TRUE(root && waitUntil([&] { return root->isVisible(); }));
        if (!root)
            return fields;
        for (const QString& name : screen.held.keys()) {
            auto* field = root->findChild<QWidget*>(name);
            if (field && !qobject_cast<QAbstractSpinBox*>(field) && !name.startsWith("canvas-custom"))
                fields << field;
        }
        return fields;
    }

    // Empties each text field of every screen, lets `enter` act on it, and
    // checks that the field shows, and the document holds, `withLines` in a
    // field of lines and `onOneLine` in every other.
    void eachField(const std::function<void(QWidget*)>& enter, const QString& withLines, const QString& onOneLine)
    {
        for (const Screen& screen : screens()) {
            SCOPED_TRACE(screen.name);
            screen.show(*this);
            for (const QPointer<QWidget>& field : textFields(screen)) {
                const QString name = field->objectName();
                SCOPED_TRACE(name.toStdString());
                screen.empty(*this);
                enter(field);
                settle();
                ASSERT_TRUE(field);
                const QString expected = holdsLines(name) ? withLines : onOneLine;
                EXPECT_EQ(expected, shown(field));
                EXPECT_EQ(expected, screen.held[name](*this));
            }
        }
    }

    // Whether the field named `name` holds lines: the title and the caption
    // (the instant frame's text is the title); every other text is one line.
    static bool holdsLines(const QString& name)
    {
        static const QStringList names{QStringLiteral("layer-text-4"), QStringLiteral("layer-text-5"),
                                       QStringLiteral("instant-bottom-text")};
        return names.contains(name);
    }

    static void focus(QWidget* field)
    {
        QApplication::setActiveWindow(field->window());
        field->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    }

    // Click, Ctrl+A, Ctrl+V, Tab.
    static void pasteInto(QWidget* field)
    {
        focus(field);
        QTest::keySequence(field, QKeySequence::SelectAll);
        QTest::keySequence(field, QKeySequence::Paste);
        QTest::keyClick(field, Qt::Key_Tab);
        settle();
    }
};

} // namespace

TEST_F(Paste, EveryFieldTakesWhatTheClipboardOffers)
{
    for (const Screen& screen : screens()) {
        SCOPED_TRACE(screen.name);
        screen.show(*this);
        screen.empty(*this);
        QWidget* root = screen.root(*this);
        ASSERT_NE(nullptr, root);
        ASSERT_TRUE(waitUntil([&] { return root->isVisible(); }));
        // Every field the screen shows has its row, and every row its field.
        QStringList names;
        for (QWidget* field : fieldsUnder(root))
            names << field->objectName();
        QStringList rows = screen.held.keys();
        names.sort();
        rows.sort();
        EXPECT_EQ(rows, names);

        for (const QString& name : rows) {
            for (const Clip& clip : clips()) {
                SCOPED_TRACE(name.toStdString() + " <- " + clip.name);
                screen.empty(*this);
                setClipboard(clip);
                QPointer<QWidget> field = root->findChild<QWidget*>(name);
                ASSERT_TRUE(field && field->isVisible());
                pasteInto(field);
                ASSERT_TRUE(field) << "the field went away during its paste";
                const QString text = shown(field);
                EXPECT_TRUE(agrees(text, screen.held[name](*this))) << text.left(40).toStdString();
                // A text field shows the plain text offered (a line up to its length).
                const bool takesText = !qobject_cast<QAbstractSpinBox*>(field) && !name.startsWith("canvas-custom");
                if (takesText && clip.text) {
                    const auto* line = qobject_cast<QLineEdit*>(field);
                    EXPECT_EQ(line ? clip.text->left(line->maxLength()) : *clip.text, text);
                }
            }
        }
    }
}

// The paste first reported: a title typed elsewhere, pasted over the Title
// field's text while that program has quit, then Tab.
TEST_F(Paste, AnEmptyClipboardLeavesTheTitleAsItWas)
{
    edit([](FrameSettings& s) {
        s.layers[LayerIndex::title].visible = true;
        s.layers[LayerIndex::title].text = QStringLiteral("Arles");
    });
    state->setInspectorTab(InspectorTab::text);
    auto* title = find<QTextEdit>(QStringLiteral("layer-text-4"));
    ASSERT_TRUE(waitUntil([&] { return title->isVisible(); }));
    for (const Clip& clip : clips()) {
        if (!clip.textless)
            continue;
        SCOPED_TRACE(clip.name);
        setClipboard(clip);
        pasteInto(title);
        EXPECT_EQ("Arles", title->toPlainText());
        EXPECT_EQ("Arles", settings().layers[LayerIndex::title].text);
    }
}

// A line break pasted into a one-line field becomes a space, a tab a space,
// and other control characters go; the title and the caption keep their
// lines. The caret stays after the pasted text, and what the field shows is
// what the document holds.
TEST_F(Paste, ALineBreakPastedIntoAOneLineFieldBecomesASpace)
{
    const QString pasted = QStringLiteral("Summ\r\ner\u0001\tin\u2028Arles\u007f");
    const auto paste = [&](QWidget* field) {
        auto* data = new QMimeData;
        data->setText(pasted);
        QGuiApplication::clipboard()->setMimeData(data);
        // Pasted between two typed characters, then one more typed.
        focus(field);
        QTest::keySequence(field, QKeySequence::SelectAll); // a stock name is never empty
        QTest::keyClicks(field, QStringLiteral("<>"));
        QTest::keyClick(field, Qt::Key_Left);
        QTest::keySequence(field, QKeySequence::Paste);
        QTest::keyClicks(field, QStringLiteral("!"));
        QTest::keyClick(field, Qt::Key_Tab);
    };
    eachField(paste, QStringLiteral("<Summ\ner in\nArles!>"), QStringLiteral("<Summ er in Arles!>"));
}

// No key and no input method starts a new line in a one-line field: not
// Shift+Return or Alt+Return, not Ctrl+J or Ctrl+M (a line feed and a
// carriage return as typed text), not a composed text that holds a break.
// The title and the caption take the Return keys as new lines.
TEST_F(Paste, NoKeyOrInputMethodBreaksAOneLineField)
{
    const auto press = [](QWidget* field, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(field, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(field, &up);
    };
    const auto type = [&](QWidget* field) {
        focus(field);
        QTest::keySequence(field, QKeySequence::SelectAll);
        QTest::keyClicks(field, QStringLiteral("a"));
        // In a line edit Return is the line's own (the style name alert's Save).
        if (qobject_cast<QTextEdit*>(field)) {
            press(field, Qt::Key_Return, Qt::ShiftModifier, QStringLiteral("\r"));
            press(field, Qt::Key_Return, Qt::AltModifier, QStringLiteral("\r"));
        }
        press(field, Qt::Key_J, Qt::ControlModifier, QStringLiteral("\n"));
        press(field, Qt::Key_M, Qt::ControlModifier, QStringLiteral("\r"));
        QTest::keyClicks(field, QStringLiteral("b"));
        QInputMethodEvent composed;
        composed.setCommitString(QStringLiteral("c\r\nd\u0001"));
        QApplication::sendEvent(field, &composed);
    };
    eachField(type, QStringLiteral("a\n\nbc\nd"), QStringLiteral("abc d"));
}

// A paste amid a run of typing is part of the run: one undo step takes the
// whole run back, in a text field and in a line edit alike.
TEST_F(Paste, APasteAmidTypingStaysInTheTypingsUndoStep)
{
    const struct {
        const char* screen;
        const char* field;
    } runs[] = {{"the Text tab", "layer-text-1"}, {"the Adjust tab of a film frame on a custom canvas", "film-top-label"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.field);
        const QList<Screen> all = screens();
        const auto screen = std::find_if(all.begin(), all.end(),
                                         [&](const Screen& candidate) { return candidate.name == std::string(run.screen); });
        ASSERT_NE(all.end(), screen);
        const auto held = [&] { return screen->held[run.field](*this); };
        screen->show(*this);
        screen->empty(*this);
        QPointer<QWidget> field = screen->root(*this)->findChild<QWidget*>(run.field);
        ASSERT_TRUE(field && waitUntil([&] { return field->isVisible(); }));
        auto* data = new QMimeData;
        data->setText(QStringLiteral("c\nd"));
        QGuiApplication::clipboard()->setMimeData(data);
        const QString before = held();
        const qsizetype steps = model->undoStack().size();
        focus(field);
        QTest::keySequence(field, QKeySequence::SelectAll);
        QTest::keyClicks(field, QStringLiteral("ab"));
        QTest::keySequence(field, QKeySequence::Paste);
        QTest::keyClicks(field, QStringLiteral("e"));
        settle();
        EXPECT_EQ("abc de", held());
        EXPECT_EQ(steps + 1, model->undoStack().size());
        model->undo();
        settle();
        EXPECT_EQ(before, held());
    }
}
