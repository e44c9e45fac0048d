/*
 * Builds the capsule's icon-and-label row and drives its visibility through one opacity effect
 * animated by fade_. refresh, run on every styleSavedChanged and busyChanged, works out whether
 * the notice should be up and starts a fade only when that answer changes; the value handler hides
 * the widget once a fade out reaches zero.
 */
#include "workspace/StyleSavedNotice.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "platform/Accessibility.h"
#include "workspace/LanguageObserver.h"
#include "workspace/Motion.h"
#include "workspace/SymbolView.h"
#include "workspace/Typography.h"
#include "workspace/WorkspaceState.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>

StyleSavedNotice::StyleSavedNotice(EditorModel& model, WorkspaceState& state, QWidget* parent)
    : TaveloSurface(parent, Shape::capsule)
    , model_(model)
    , state_(state)
    , text_(new QLabel(this))
{
    setObjectName(QStringLiteral("style-saved-notice"));
    // Clicks and hovers pass through the capsule to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(7);
    row->addWidget(new SymbolView(QStringLiteral("checkmark.circle.fill"), 16, Theme::accent, this));
    text_->setFont(Typography::font(Typography::TextStyle::subheadline, QFont::Medium));
    Theme::bindForeground(text_, Theme::ink);
    row->addWidget(text_);

    auto* opacity = new QGraphicsOpacityEffect(this);
    // Starts transparent and hidden, so the first presentation fades up from zero.
    opacity->setOpacity(0);
    setGraphicsEffect(opacity);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this, opacity](const QVariant& v) {
        opacity->setOpacity(v.toDouble());
        // Hides only at the end of a fade out; a fade reversed midway by a new presentation keeps
        // the widget shown.
        if (!presented_ && v.toDouble() <= 0)
            hide();
    });
    hide();

    connect(&state_, &WorkspaceState::styleSavedChanged, this, &StyleSavedNotice::refresh);
    connect(&model_, &EditorModel::busyChanged, this, &StyleSavedNotice::refresh);
    LanguageObserver::watch(this, [this] {
        text_->setText(AppLanguage::text("风格已保存", "Style saved", "Style enregistré"));
        setAccessibleName(text_->text());
        // Resizes the capsule to fit the label's width in the language now in force.
        adjustSize();
    });
}

void StyleSavedNotice::refresh()
{
    const bool present = state_.styleSaved() && !model_.busy();
    // Repeated signals with the same outcome leave a running fade alone.
    if (present == presented_)
        return;
    presented_ = present;
    // Shown before fading in so the effect has something to paint; a fade out leaves it shown
    // until the handler hides it.
    if (present)
        show();
    auto* opacity = static_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    const Motion motion = Motion::stateFlip(Accessibility::shared().reduceMotion());
    // Starts from the current opacity, so a reversal continues smoothly: at 0.4 while fading out,
    // presenting again runs 0.4 to 1.
    motion.run(fade_, opacity->opacity(), present ? 1.0 : 0.0);
}
