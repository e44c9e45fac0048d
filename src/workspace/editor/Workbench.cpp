/*
 * Lays out the editor: a themed stage that stacks the start screen and a padded canvas host, a
 * hairline and filmstrip slot under the stage, and a fixed-width Inspector on the right. The
 * model's photosChanged and selectedChanged drive refreshStage. It creates the canvas through the
 * factory when a current photo appears, deletes it when none remains, and fades in whichever page
 * becomes current. The filmstrip and its rule are visible only while the model holds photos. The
 * factory receives a callback that sends a layer ID to the Text tab through WorkspaceState.
 */
#include "workspace/editor/Workbench.h"

#include "document/EditorModel.h"
#include "platform/Accessibility.h"
#include "ui/controls/Hairline.h"
#include "ui/style/Motion.h"
#include "ui/style/Theme.h"
#include "ui/WorkspaceState.h"
#include "workspace/editor/Inspector.h"
#include "workspace/start/StartScreen.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVariantAnimation>
#include <QPainter>
#include <QStackedLayout>
#include <QTimer>

namespace {

// The canvas column's backdrop.
class Stage : public QWidget {
public:
    explicit Stage(QWidget* parent)
        : QWidget(parent)
    {
        connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    // Fills the whole stage with the theme's canvas colour on each paint; the theme connection
    // repaints it when colours change.
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::color(Theme::canvas)); }
};

// Stands on the stage while no canvas screen is placed.
QWidget* placeholderCanvas(QWidget* parent, const std::function<void(const QString&)>&)
{
    auto* placeholder = new QWidget(parent);
    placeholder->setObjectName(QStringLiteral("canvas-placeholder"));
    return placeholder;
}

} // namespace

Workbench::Workbench(EditorModel& model, WorkspaceState& state, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , state_(state)
    , stage_(new Stage(this))
    , startScreen_(new StartScreen(model, state, stage_))
    , canvasHost_(new QWidget(stage_))
    , canvasFactory_(placeholderCanvas)
    , filmstripRule_(new Hairline(Qt::Horizontal, this))
    , inspector_(new Inspector(model, state, this))
{
    setObjectName(QStringLiteral("workbench"));
    stage_->setObjectName(QStringLiteral("preview-stage"));
    canvasHost_->setObjectName(QStringLiteral("canvas-host"));
    filmstripRule_->setObjectName(QStringLiteral("filmstrip-rule"));
    auto* canvasPadding = new QVBoxLayout(canvasHost_);
    canvasPadding->setContentsMargins(Workbench::canvasPadding, Workbench::canvasPadding, Workbench::canvasPadding,
                                      Workbench::canvasPadding);
    // The stack holds the start screen, then the canvas host; refreshStage chooses between them by
    // widget, not by index.
    stageLayout_ = new QStackedLayout(stage_);
    stageLayout_->addWidget(startScreen_);
    stageLayout_->addWidget(canvasHost_);

    auto* canvasColumn = new QVBoxLayout;
    canvasColumn->setContentsMargins(0, 0, 0, 0);
    canvasColumn->setSpacing(0);
    canvasColumn->addWidget(stage_, 1);
    canvasColumn->addWidget(filmstripRule_);
    filmstripHost_ = new QVBoxLayout;
    filmstripHost_->setContentsMargins(0, 0, 0, 0);
    canvasColumn->addLayout(filmstripHost_);

    inspector_->setFixedWidth(inspectorWidth);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The canvas column takes all spare width; the inspector keeps inspectorWidth.
    row->addLayout(canvasColumn, 1);
    row->addWidget(new Hairline(Qt::Vertical, this));
    row->addWidget(inspector_);

    connect(&model_, &EditorModel::selectedChanged, this, &Workbench::refreshStage);
    connect(&model_, &EditorModel::photosChanged, this, &Workbench::refreshStage);
    connect(&model_, &EditorModel::photosChanged, this, &Workbench::refreshFilmstrip);
    refreshStage();
    refreshFilmstrip();
}

void Workbench::setCanvasFactory(CanvasFactory factory)
{
    // An empty factory falls back to the placeholder, so canvasFactory_ can always be called. The
    // old canvas is deleted so that refreshStage can build one from the new factory when a photo
    // is current.
    canvasFactory_ = factory ? std::move(factory) : CanvasFactory(placeholderCanvas);
    delete canvas_;
    refreshStage();
}

void Workbench::setFilmstrip(QWidget* filmstrip)
{
    // The previous filmstrip is deleted. A new one is reparented to the workbench and added below
    // the rule, and nullptr just removes the old one.
    delete filmstrip_;
    filmstrip_ = filmstrip;
    if (filmstrip) {
        filmstrip->setParent(this);
        filmstripHost_->addWidget(filmstrip);
    }
    refreshFilmstrip();
}

void Workbench::editText(const QString& layerID)
{
    // Both changes go through WorkspaceState; Inspector::refresh follows inspectorTabChanged and
    // switches to the Text page.
    state_.setSelectedLayerID(layerID);
    state_.setInspectorTab(InspectorTab::text);
}

void Workbench::refreshStage()
{
    const bool hasCurrent = model_.current().has_value();
    // A canvas is built only when a current photo appears without one; selecting another photo
    // keeps the same canvas.
    if (hasCurrent && !canvas_) {
        canvas_ = canvasFactory_(canvasHost_, [this](const QString& layerID) { editText(layerID); });
        canvasHost_->layout()->addWidget(canvas_);
    } else if (!hasCurrent && canvas_) {
        delete canvas_;
    }
    QWidget* shown = hasCurrent ? canvasHost_ : static_cast<QWidget*>(startScreen_);
    // The fade runs only when the shown page actually changes, so repeated signals do not restart
    // it.
    if (stageLayout_->currentWidget() != shown) {
        stageLayout_->setCurrentWidget(shown);
        fadeIn(shown);
    }
}

void Workbench::fadeIn(QWidget* page)
{
    // The switch between the start screen and the canvas: the page that
    // comes fades in (quickly, without the spring, with reduce motion).
    const bool reduceMotion = Accessibility::shared().reduceMotion();
    const Motion motion = reduceMotion ? Motion::easeInOut(0.15) : Motion::spring(0.38, 1.0);
    // Nothing fades while the workbench is hidden, as it is during construction, or when the
    // motion is instant.
    if (!isVisible() || motion.isInstant())
        return;
    // The new effect replaces any effect the page already had; Qt deletes the replaced one.
    auto* effect = new QGraphicsOpacityEffect(page);
    page->setGraphicsEffect(effect);
    auto* fade = new QVariantAnimation(effect);
    connect(fade, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant& value) { effect->setOpacity(value.toDouble()); });
    // Drawn directly again once opaque.
    connect(fade, &QVariantAnimation::finished, page, [page, effect] {
        // The effect owns the animation that is finishing: it goes afterwards.
        QTimer::singleShot(0, page, [page, effect] {
            // The effect is removed only if no newer fade has replaced it in the meantime.
            if (page->graphicsEffect() == effect)
                page->setGraphicsEffect(nullptr);
        });
    });
    motion.run(*fade, 0.0, 1.0);
}

void Workbench::refreshFilmstrip()
{
    // Visibility follows whether the photo list is empty, not whether a photo is current.
    const bool shown = !model_.photos().isEmpty();
    filmstripRule_->setVisible(shown);
    if (filmstrip_)
        filmstrip_->setVisible(shown);
}
