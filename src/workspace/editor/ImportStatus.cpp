/*
 * Shows a capsule with a spinner, the model's import progress line and a Cancel button while
 * EditorModel reports busy. busyChanged drives refresh: on busy it shows the widget and fades its
 * opacity effect towards 1; otherwise it fades towards 0 and hides once the fade reaches zero, or
 * at once when the motion is instant. The progress text follows importProgressChanged on its own.
 * Cancel only re-emits cancelRequested, leaving the owner to stop the import.
 */
#include "workspace/editor/ImportStatus.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "platform/Accessibility.h"
#include "ui/controls/ProgressSpinner.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloSurface.h"
#include "ui/controls/TextLine.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Motion.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int padding = 12;
constexpr int spacing = 12;
constexpr int spinnerSide = 22;

} // namespace

ImportStatus::ImportStatus(EditorModel& model, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , progress_(new TextLine(Theme::ink, this))
    , cancel_(new TaveloButton(this))
    , opacity_(new QGraphicsOpacityEffect(this))
{
    setObjectName(QStringLiteral("import-status"));
    progress_->setObjectName(QStringLiteral("import-progress"));
    progress_->setFont(Typography::font(Typography::TextStyle::footnote));
    progress_->setTabularDigits(true);
    cancel_->setObjectName(QStringLiteral("import-cancel"));
    cancel_->setLook(TaveloButton::Look::bordered);

    auto* row = new QHBoxLayout(this);
    // The leading margin is 6 wider than the others (18 against 12), before the spinner.
    row->setContentsMargins(padding + 6, padding, padding, padding);
    row->setSpacing(spacing);
    auto* spinner = new ProgressSpinner(this);
    spinner->setFixedSize(spinnerSide, spinnerSide);
    row->addWidget(spinner);
    row->addWidget(progress_);
    row->addWidget(cancel_);

    setGraphicsEffect(opacity_);
    // Starts fully transparent and hidden, so the first refresh fades in from 0.
    opacity_->setOpacity(0);
    connect(&fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_->setOpacity(v.toDouble());
        // Hides only when a fade-out reaches zero; during a fade-in presented_ is already true, so
        // its first frame at 0 does not hide the widget.
        if (!presented_ && v.toDouble() <= 0)
            hide();
    });
    hide();

    connect(cancel_, &QAbstractButton::clicked, this, &ImportStatus::cancelRequested);
    connect(&model_, &EditorModel::busyChanged, this, &ImportStatus::refresh);
    connect(&model_, &EditorModel::importProgressChanged, this, [this] {
        progress_->setText(model_.importProgress());
        // The line's width changes with its numbers, so the capsule is resized to fit.
        adjustSize();
    });
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    LanguageObserver::watch(this, [this] {
        cancel_->setText(AppLanguage::text("取消", "Cancel", "Annuler"));
        adjustSize();
    });
}

QString ImportStatus::progressText() const
{
    return progress_->text();
}

void ImportStatus::refresh()
{
    const bool present = model_.busy();
    // Only a change of busy state starts a fade; a repeated busyChanged with the same value does
    // nothing.
    if (present == presented_)
        return;
    presented_ = present;
    if (present) {
        // Text and size are set before show, so the capsule appears at its final width; raise puts
        // it above its sibling widgets.
        progress_->setText(model_.importProgress());
        adjustSize();
        show();
        raise();
    }
    const Motion motion = Motion::stateFlip(Accessibility::shared().reduceMotion());
    // Fades from the current opacity, so a reversal mid-fade continues from where it was.
    motion.run(fade_, opacity_->opacity(), present ? 1.0 : 0.0);
    // With an instant motion the widget is hidden here directly, without waiting for the fade
    // handler.
    if (motion.isInstant() && !present)
        hide();
}

void ImportStatus::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Only the capsule background is painted here; the child widgets draw on top of it.
    TaveloSurface::paint(painter, rect(), TaveloSurface::Shape::capsule);
}
