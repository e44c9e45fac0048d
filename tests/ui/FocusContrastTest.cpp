#include "panels/PanelForm.h"
#include "signature/HandwritingController.h"
#include "signature/HandwritingStudio.h"
#include "signature/ReferenceCanvasView.h"
#include "support/AppearanceSupport.h"
#include "support/TestSupport.h"
#include "ui/controls/ColourWell.h"
#include "ui/controls/GrowingTextField.h"
#include "ui/controls/SegmentedPicker.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloSlider.h"
#include "ui/controls/TaveloToggle.h"
#include "ui/style/TaveloStyle.h"
#include "ui/style/Theme.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

// Field edges and keyboard focus rings, read from the drawn pixels in both
// appearances: each must stand out at least 3:1 from what lies on either side
// of it. Fusion's field edge (the window colour darkened) measured 1.16:1 on
// the dark surface, and the default button's ring was drawn in its own plate
// colour.

namespace {

constexpr double required = 3.0;

std::string describe(const DrawnEdge& edge)
{
    return (edge.outside.name() + QStringLiteral(" | ") + edge.line.name() + QStringLiteral(" | ")
            + edge.inside.name())
        .toStdString();
}

// A control in a window of its own, on a plain panel of `background`, drawn
// with the interface's style.
struct Mounted {
    explicit Mounted(QWidget* control, const QColor& background, QSize size)
        : window(std::make_unique<QWidget>())
    {
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(control);
        this->control = control;
        // Controls with a style of their own (the slider) keep it.
        QList<QWidget*> widgets{control};
        widgets += control->findChildren<QWidget*>();
        for (QWidget* widget : widgets)
            if (widget->style() == QApplication::style())
                widget->setStyle(&style());
        control->setFixedSize(size);
        this->background = background;
        window->show();
    }

    // With a margin of the panel around it, so the pixels outside its edge are read too.
    QImage shown()
    {
        QImage image(control->size() + QSize(2 * margin, 2 * margin), QImage::Format_RGB32);
        image.fill(background);
        control->render(&image, QPoint(margin, margin), QRegion(), QWidget::DrawChildren);
        return image;
    }
    static constexpr int margin = 4;

    static QStyle& style()
    {
        static TaveloStyle* instance = new TaveloStyle;
        return *instance;
    }

    std::unique_ptr<QWidget> window;
    QWidget* control = nullptr;
    QColor background;
};

// The left edge, scanned along the middle row.
DrawnEdge leftEdge(const QImage& before, const QImage& after)
{
    return drawnEdge(before, after, QPoint(0, after.height() / 2), QPoint(1, 0), after.width() / 2);
}

QImage plain(QSize size, const QColor& colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct Control {
    const char* name;
    std::function<QWidget*()> make;
    QSize size;
    // Read down the middle column instead of along the middle row (the
    // slider, whose knob the track meets on its sides).
    bool downward = false;
};

const std::vector<Control>& fields()
{
    static const std::vector<Control> list{
        {"line edit",
         [] {
             QLineEdit* field = PanelForm::field(QStringLiteral("caption"));
             field->setText(QStringLiteral("Kestrel X100"));
             return static_cast<QWidget*>(field);
         },
         {220, 30}},
        {"growing text field",
         [] {
             auto* field = new GrowingTextField;
             field->setText(QStringLiteral("Harbour at dusk"));
             return static_cast<QWidget*>(field);
         },
         {220, 0}},
        {"spin box",
         [] {
             auto* box = new QSpinBox;
             box->setValue(24);
             return static_cast<QWidget*>(box);
         },
         {120, 30}},
        {"picker",
         [] {
             QComboBox* combo = PanelForm::picker(QStringLiteral("picker"), {1, 2});
             PanelForm::retitle(combo, {QStringLiteral("Original"), QStringLiteral("Square")});
             return static_cast<QWidget*>(combo);
         },
         {180, 30}},
    };
    return list;
}

QSize sized(const Control& c, QWidget* widget)
{
    return {c.size.width(), c.size.height() > 0 ? c.size.height() : widget->sizeHint().height()};
}

class FieldsAndFocus : public ::testing::TestWithParam<bool> {
protected:
    ScopedAppearance appearance{GetParam()};
};

} // namespace

TEST_P(FieldsAndFocus, FieldEdgesStandOutFromThePanelAndTheirOwnInside)
{
    for (const Theme::Color panel : {Theme::surface, Theme::canvas, Theme::surfaceMuted}) {
        for (const Control& c : fields()) {
            QWidget* widget = c.make();
            Mounted mounted(widget, Theme::color(panel), sized(c, widget));
            const QImage shown = mounted.shown();
            const DrawnEdge edge = leftEdge(plain(shown.size(), mounted.background), shown);
            if (!edge.found) {
                ADD_FAILURE() << c.name << ": no edge drawn";
                continue;
            }
            EXPECT_GE(edge.contrast(), required) << c.name << " on panel colour " << int(panel) << ": "
                                                 << describe(edge);
        }
    }
}

TEST_P(FieldsAndFocus, FocusedFieldsShowARingThatStandsOut)
{
    const QColor surface = Theme::color(Theme::surface);
    for (const Control& c : fields()) {
        QWidget* widget = c.make();
        Mounted mounted(widget, surface, sized(c, widget));
        const QImage before = mounted.shown();
        focusByKeyboard(*widget);
        EXPECT_TRUE(widget->hasFocus()) << c.name;
        const QImage after = mounted.shown();
        const DrawnEdge ring = leftEdge(before, after);
        EXPECT_TRUE(ring.found) << c.name << ": focus changes nothing at its edge";
        if (ring.found) {
            EXPECT_GE(ring.contrast(), required) << c.name << ": " << describe(ring);
        }
    }
}

TEST_P(FieldsAndFocus, EveryKindOfControlShowsAFocusRingThatStandsOut)
{
    const auto button = [](TaveloButton::Look look, bool destructive, const char* title) {
        return [=] {
            auto* b = new TaveloButton;
            b->setLook(look);
            b->setDestructive(destructive);
            b->setText(QString::fromLatin1(title));
            return static_cast<QWidget*>(b);
        };
    };
    const auto toggle = [](bool on) {
        return [=] {
            auto* t = new TaveloToggle;
            t->setChecked(on);
            return static_cast<QWidget*>(t);
        };
    };
    const std::vector<Control> controls{
        {"default button (Done)", button(TaveloButton::Look::prominent, false, "Done"), {90, 32}},
        {"destructive default button", button(TaveloButton::Look::prominent, true, "Delete"), {90, 32}},
        {"bordered button", button(TaveloButton::Look::bordered, false, "Cancel"), {90, 32}},
        {"plain button", button(TaveloButton::Look::press, false, "Add"), {90, 32}},
        {"switched-on toggle", toggle(true), {60, 32}},
        {"switched-off toggle", toggle(false), {60, 32}},
        {"segmented picker",
         [] {
             auto* picker = new SegmentedPicker;
             picker->setSegments({QStringLiteral("a"), QStringLiteral("b")},
                                 {QStringLiteral("Draw"), QStringLiteral("Move")});
             picker->setCurrentTag(QStringLiteral("a"));
             return static_cast<QWidget*>(picker);
         },
         {200, 32}},
        {"accent colour well",
         [] {
             auto* well = new ColourWell;
             well->setColor(Theme::color(Theme::accent));
             return static_cast<QWidget*>(well);
         },
         {44, 26}},
        {"slider",
         [] {
             auto* slider = new TaveloSlider;
             slider->setRange(0, 100);
             slider->setValue(50);
             return static_cast<QWidget*>(slider);
         },
         {200, 0},
         true},
    };
    const QColor surface = Theme::color(Theme::surface);
    for (const Control& c : controls) {
        QWidget* widget = c.make();
        Mounted mounted(widget, surface, sized(c, widget));
        const QImage before = mounted.shown();
        focusByKeyboard(*widget);
        EXPECT_TRUE(widget->hasFocus()) << c.name;
        const QImage after = mounted.shown();
        const DrawnEdge ring = c.downward ? drawnEdge(before, after, QPoint(after.width() / 2, 0), QPoint(0, 1),
                                                      after.height() / 2)
                                          : leftEdge(before, after);
        EXPECT_TRUE(ring.found) << c.name << ": focus changes nothing along its middle";
        if (ring.found) {
            EXPECT_GE(ring.contrast(), required) << c.name << ": " << describe(ring);
        }
    }
}

TEST_P(FieldsAndFocus, TheSigningStudiosDoneButtonAndDrawingSurfaceShowTheirFocus)
{
    ScopedLanguage english(QStringLiteral("en"));
    QImage reference(1200, 1600, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::white);
    HandwritingStudio studio(reference, 0.9, {}, [](const HandwritingResult&, HandwritingStudio::SaveDone) {},
                             nullptr);
    studio.resize(1100, 900);
    studio.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&studio));
    ReferenceCanvasView* surface = studio.controller().workspace();
    auto* done = studio.findChild<TaveloButton*>(QStringLiteral("signing-done"));
    ASSERT_NE(done, nullptr);

    // Read along the middle row from the left, or down the middle column from the top.
    const struct {
        const char* name;
        QWidget* focused;
        QWidget* shown;
        bool downward;
    } cases[] = {
        {"Done", done, done, false},
        {"drawing surface, beside the photo", surface->canvas(), surface, false},
        {"drawing surface, over the photo", surface->canvas(), surface, true},
    };
    for (const auto& c : cases) {
        studio.setFocus(Qt::OtherFocusReason);
        const QRect area(c.shown->mapTo(&studio, QPoint()), c.shown->size());
        const QImage before = studio.grab().toImage().convertToFormat(QImage::Format_RGB32);
        focusByKeyboard(*c.focused);
        ASSERT_TRUE(c.focused->hasFocus()) << c.name;
        QTest::qWait(20);
        const QImage after = studio.grab().toImage().convertToFormat(QImage::Format_RGB32);
        // From just outside its edge inwards.
        const DrawnEdge ring = c.downward ? drawnEdge(before, after, QPoint(area.center().x(), area.top() - 1),
                                                      QPoint(0, 1), area.height() / 2)
                                          : drawnEdge(before, after, QPoint(area.left() - 1, area.center().y()),
                                                      QPoint(1, 0), area.width() / 2);
        EXPECT_TRUE(ring.found) << c.name << ": focus changes nothing at its edge";
        if (ring.found) {
            EXPECT_GE(ring.contrast(), required) << c.name << ": " << describe(ring);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Appearances, FieldsAndFocus, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "dark" : "light"; });
