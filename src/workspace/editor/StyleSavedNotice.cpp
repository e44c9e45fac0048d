/*
 * Paints a click-through capsule with a check symbol and the localized "Style saved" line. It is
 * shown while WorkspaceState::styleSaved is set and EditorModel is not busy. refresh runs on
 * either signal and fades a plain opacity value, which paintEvent applies to the whole drawing;
 * the widget hides once a fade-out reaches zero. sizeHint measures the current text, so adjustSize
 * after a language change fits the capsule to it.
 */
#include "workspace/editor/StyleSavedNotice.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "platform/Accessibility.h"
#include "ui/controls/TaveloSurface.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Motion.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"
#include "ui/WorkspaceState.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr int paddingX = 16;
constexpr int paddingY = 12;
constexpr int symbolSide = 16;
constexpr int spacing = 7;

} // namespace

// The notice draws its own symbol and text: a fade applies to everything it
// shows, which child widgets would escape.
StyleSavedNotice::StyleSavedNotice(EditorModel& model, WorkspaceState& state, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , state_(state)
{
    setObjectName(QStringLiteral("style-saved-notice"));
    // The notice receives no mouse events, so clicks reach whatever lies below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(Typography::font(Typography::TextStyle::subheadline, QFont::Medium));
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        // A fade-in starting at 0 does not hide the widget, because presented_ is already true.
        if (!presented_ && opacity_ <= 0)
            hide();
        update();
    });
    hide();

    connect(&state_, &WorkspaceState::styleSavedChanged, this, &StyleSavedNotice::refresh);
    connect(&model_, &EditorModel::busyChanged, this, &StyleSavedNotice::refresh);
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    LanguageObserver::watch(this, [this] {
        text_ = AppLanguage::text("风格已保存", "Style saved", "Style enregistré");
        setAccessibleName(text_);
        adjustSize();
        update();
    });
}

QSize StyleSavedNotice::sizeHint() const
{
    const QFontMetricsF metrics(font());
    // Width is 32 of padding, plus 16 for the symbol, 7 of spacing and the text's advance; an
    // 80-pixel text gives 135. Height is 24 plus the larger of 16 and the font height, so a font
    // height of 18.3 gives 42.3, rounded up to 43.
    const double width = paddingX * 2 + symbolSide + spacing + metrics.horizontalAdvance(text_);
    const double height = paddingY * 2 + std::max<double>(symbolSide, metrics.height());
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

void StyleSavedNotice::refresh()
{
    // An import that is running holds the notice back, even while the state says a style was
    // saved.
    const bool present = state_.styleSaved() && !model_.busy();
    if (present == presented_)
        return;
    presented_ = present;
    if (present)
        show();
    const Motion motion = Motion::stateFlip(Accessibility::shared().reduceMotion());
    // Starts from the current opacity, so an interrupted fade continues from where it was.
    motion.run(fade_, opacity_, present ? 1.0 : 0.0);
}

void StyleSavedNotice::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity_);
    const QRectF bounds = rect();
    TaveloSurface::paint(painter, bounds, TaveloSurface::Shape::capsule);
    // The symbol sits at the left padding, centred vertically.
    const QRectF symbol(paddingX, (height() - symbolSide) / 2.0, symbolSide, symbolSide);
    Symbols::paint(painter, QStringLiteral("checkmark.circle.fill"), symbol, Theme::color(Theme::accent));
    painter.setPen(Theme::color(Theme::ink));
    painter.setFont(font());
    // The text fills the space from after the symbol to the right padding and is centred
    // vertically.
    const QRectF textRect(symbol.right() + spacing, 0, width() - symbol.right() - spacing - paddingX, height());
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text_);
}
