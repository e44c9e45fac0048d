#include "PanelFixture.h"

#include "core/FilmStockCatalog.h"

#include <cmath>

namespace {

class EditBindingsTest : public PanelFixture {
protected:
    void SetUp() override { photos = addPhotos({QStringLiteral("one"), QStringLiteral("two")}); }
    QList<PhotoItem> photos;
};

// One thing a user does, and how long after the previous one.
struct Step {
    enum Kind { fieldA, fieldB, layer1Text, layer2Text, selectSecond, undo, redo } kind;
    qint64 afterMs;
};

struct CoalescingCase {
    const char* name;
    std::vector<Step> steps;
    qsizetype undoSteps;
    qsizetype redoSteps;
};

class CoalescingTest : public EditBindingsTest, public ::testing::WithParamInterface<CoalescingCase> {
protected:
    void perform(const Step& step, int n)
    {
        advance(step.afterMs);
        switch (step.kind) {
        case Step::fieldA:
            bindings.set(Fields::customWidth, 10.0 + n);
            break;
        case Step::fieldB:
            bindings.set(Fields::customHeight, 10.0 + n);
            break;
        case Step::layer1Text:
            bindings.set(1, Fields::text, QStringLiteral("model %1").arg(n));
            break;
        case Step::layer2Text:
            bindings.set(2, Fields::text, QStringLiteral("exif %1").arg(n));
            break;
        case Step::selectSecond:
            model.select(photos[1].id);
            break;
        case Step::undo:
            model.undo();
            break;
        case Step::redo:
            model.redo();
            break;
        }
    }
};

TEST_P(CoalescingTest, MakesTheExpectedUndoSteps)
{
    const CoalescingCase& c = GetParam();
    int n = 0;
    for (const Step& step : c.steps)
        perform(step, ++n);
    EXPECT_EQ(steps(), c.undoSteps);
    EXPECT_EQ(model.redoStack().size(), c.redoSteps);
}

using S = Step;
INSTANTIATE_TEST_SUITE_P(
    Runs, CoalescingTest,
    ::testing::Values(
        CoalescingCase{
            "gapsUnderASecond", {{S::fieldA, 0}, {S::fieldA, 999}, {S::fieldA, 999}, {S::fieldA, 999}}, 1, 0},
        CoalescingCase{"gapOfExactlyASecond", {{S::fieldA, 0}, {S::fieldA, 1000}}, 2, 0},
        CoalescingCase{"alternatingFields", {{S::fieldA, 0}, {S::fieldB, 100}, {S::fieldA, 100}}, 3, 0},
        CoalescingCase{"sameFieldOfTwoLayers", {{S::layer1Text, 0}, {S::layer2Text, 100}}, 2, 0},
        CoalescingCase{"sameFieldOnAnotherPhoto", {{S::fieldA, 0}, {S::selectSecond, 100}, {S::fieldA, 100}}, 2, 0},
        CoalescingCase{"clockSetBack", {{S::fieldA, 0}, {S::fieldA, -60000}}, 1, 0},
        // An edit right after an undo or a redo is a step of its own.
        CoalescingCase{"editAfterUndo", {{S::fieldA, 0}, {S::fieldA, 100}, {S::undo, 100}, {S::fieldA, 100}}, 1, 0},
        CoalescingCase{"editAfterRedo",
                       {{S::fieldA, 0}, {S::undo, 100}, {S::redo, 100}, {S::fieldA, 100}, {S::fieldA, 100}},
                       2,
                       0}),
    caseName);

TEST_F(EditBindingsTest, TypingRunIsOneStepThatUndoesToTheTextBeforeIt)
{
    prepare([](FrameSettings& s) { s.layers[4].text = QStringLiteral("before"); });
    const QString typed = QStringLiteral("twenty characters!!!");
    for (int i = 1; i <= typed.size(); ++i) {
        advance(900);
        bindings.set(4, Fields::text, typed.left(i));
    }
    EXPECT_EQ(current().layers[4].text, typed);
    EXPECT_EQ(steps(), 1);
    model.undo();
    EXPECT_EQ(current().layers[4].text, QStringLiteral("before"));
}

TEST_F(EditBindingsTest, AfterUndoAnEditCannotBeLostToARedo)
{
    bindings.set(Fields::customWidth, 5.0);
    model.undo();
    advance(100);
    bindings.set(Fields::customWidth, 7.0);
    model.redo(); // nothing to redo: the edit cleared it
    EXPECT_EQ(current().customWidth, 7.0);
    model.undo();
    EXPECT_EQ(current().customWidth, FrameSettings{}.customWidth);
}

TEST_F(EditBindingsTest, WithoutASelectionReadsDefaultsAndWritesNothing)
{
    const QList<PhotoItem> before = model.photos();
    model.setSelected(std::nullopt);
    EXPECT_EQ(bindings.value(Fields::scale), 0.88);
    EXPECT_EQ(bindings.color(EditBindings::ink(Fields::color)), QColor(Qt::white));
    EXPECT_EQ(bindings.film(), FilmOptions{});
    bindings.set(Fields::scale, 0.3);
    bindings.set(Fields::perforations, false);
    bindings.setFilmStock(QStringLiteral("Ilford HP5 Plus 400"));
    bindings.setBackground(Backdrop::blur);
    EXPECT_EQ(steps(), 0);
    for (int i = 0; i < before.size(); ++i)
        EXPECT_EQ(model.photos()[i].settings, before[i].settings);
    ASSERT_TRUE(state.lastCheckpoint());
    EXPECT_FALSE(state.lastCheckpoint()->photo);
}

TEST_F(EditBindingsTest, FirstFilmEditStoresTheDefaultsWithThatOneChange)
{
    bindings.set(Fields::light, true);
    FilmOptions expected;
    expected.light = true;
    EXPECT_EQ(current().film, expected);
}

TEST_F(EditBindingsTest, LabelFieldsStoreEmptyAsAbsentAndSpacesAsTyped)
{
    bindings.setText(Fields::topLabel, QStringLiteral("ROLL 7"));
    EXPECT_EQ(current().film->topLabel, QStringLiteral("ROLL 7"));
    bindings.setText(Fields::topLabel, QString());
    EXPECT_EQ(current().film->topLabel, std::nullopt);
    EXPECT_EQ(bindings.text(Fields::topLabel), QString());
    bindings.setText(Fields::bottomLabel, QStringLiteral(" "));
    EXPECT_EQ(current().film->bottomLabel, QStringLiteral(" "));
}

TEST_F(EditBindingsTest, StockPickIsAlwaysAStepClearsTheTopLabelAndKeepsTheRest)
{
    prepare([](FrameSettings& s) {
        FilmOptions f;
        f.topLabel = QStringLiteral("TOP");
        f.bottomLabel = QStringLiteral("BOTTOM");
        f.number = 9;
        s.film = f;
    });
    const QString stock = FilmStockCatalog::available().at(3).name;
    bindings.setFilmStock(stock);
    bindings.setFilmStock(stock);
    EXPECT_EQ(steps(), 2);
    const FilmOptions f = *current().film;
    EXPECT_EQ(f.stock, stock);
    EXPECT_EQ(f.topLabel, std::nullopt);
    EXPECT_EQ(f.bottomLabel, QStringLiteral("BOTTOM"));
    EXPECT_EQ(f.number, 9);
}

TEST_F(EditBindingsTest, StockReadsAMarkingAsItsNameAndACustomTextAsStored)
{
    const FilmStock row = FilmStockCatalog::available().first();
    ASSERT_NE(row.marking, row.name);
    prepare([&](FrameSettings& s) { s.film = filmWith([&](FilmOptions& f) { f.stock = row.marking; }); });
    EXPECT_EQ(bindings.filmStock(), row.name);
    prepare(
        [&](FrameSettings& s) { s.film = filmWith([&](FilmOptions& f) { f.stock = QStringLiteral("My own film"); }); });
    EXPECT_EQ(bindings.filmStock(), QStringLiteral("My own film"));
}

TEST_F(EditBindingsTest, PickedColourIsStoredWithoutItsTransparency)
{
    bindings.setColor(EditBindings::ink(Fields::borderColor), QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.3f));
    const Ink ink = current().borderColor;
    EXPECT_NEAR(ink.r, 0.2, 1e-4);
    EXPECT_NEAR(ink.b, 0.6, 1e-4);
    EXPECT_EQ(bindings.color(EditBindings::ink(Fields::borderColor)).alphaF(), 1.0f);
}

TEST_F(EditBindingsTest, LayerThatTheSettingsLackChangesNothing)
{
    prepare([](FrameSettings& s) { s.layers = s.layers.first(3); });
    bindings.set(5, Fields::text, QStringLiteral("caption"));
    bindings.setFontStyle(4, QStringLiteral("serif"));
    EXPECT_EQ(steps(), 0);
    EXPECT_EQ(current().layers.size(), 3);
    EXPECT_EQ(bindings.fontStyle(4), QStringLiteral("system"));
}

TEST_F(EditBindingsTest, FontStyleIsStoredEvenAsSystemAndTheSameStyleMakesNoStep)
{
    bindings.setFontStyle(4, QStringLiteral("rounded"));
    bindings.setFontStyle(4, QStringLiteral("rounded"));
    bindings.setFontStyle(4, QStringLiteral("system"));
    EXPECT_EQ(steps(), 2);
    EXPECT_EQ(current().layers[4].fontStyle, QStringLiteral("system"));
    model.undo();
    model.undo();
    EXPECT_EQ(current().layers[4].fontStyle, std::nullopt);
}

} // namespace
