/*
 * Offers three sliders for gap, margin and corner radius, each mapping its integer steps linearly
 * onto the range from 0 to its own maximum. Below them sit three fixed background swatches and a
 * colour well that opens a colour dialog. The controls write straight into the state. refresh then
 * moves the sliders to match the state without echoing back, and repaints the buttons so the
 * selected swatch and the well's centre show the background.
 */
#include "collage/studio/CollageSpacingControls.h"

#include "collage/studio/CollageButton.h"
#include "collage/studio/CollageStudioState.h"
#include "document/AppLanguage.h"
#include "ui/controls/Swatch.h"
#include "ui/controls/TaveloSlider.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

int toSteps(double value, double maximum)
{
    // The ratio is clamped to 0...1 before scaling, so a value past the maximum pins the slider at
    // sliderSteps and a negative one at 0. Half the maximum lands on half the steps, rounded to
    // the nearest.
    return int(std::lround(std::clamp(value / maximum, 0.0, 1.0) * CollageSpacingControls::sliderSteps));
}

} // namespace

QList<QColor> CollageSpacingControls::swatches()
{
    return {QColor(Qt::white), QColor::fromRgbF(0.957f, 0.953f, 0.941f), QColor::fromRgbF(0.11f, 0.11f, 0.10f)};
}

CollageSpacingControls::CollageSpacingControls(CollageStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("collage-spacing"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(10);
    gap_ = addSlider(column, "collage-gap", gapTitle_, maxGap, [this](double v) { state_.setGap(v); });
    margin_ = addSlider(column, "collage-margin", marginTitle_, maxMargin, [this](double v) { state_.setMargin(v); });
    radius_ = addSlider(column, "collage-corners", radiusTitle_, maxRadius, [this](double v) { state_.setRadius(v); });

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    backgroundTitle_ = new QLabel(this);
    backgroundTitle_->setFont(Typography::font(Typography::TextStyle::footnote));
    row->addWidget(backgroundTitle_);
    row->addStretch(1);
    int index = 0;
    for (const QColor& colour : swatches()) {
        auto* swatch = new CollageButton(this);
        swatch->setObjectName(QStringLiteral("collage-swatch-%1").arg(index++));
        swatch->setPreferredSize(QSize(36, 36));
        swatch->setLabelPainter([this, colour](QPainter& painter, const QRectF& bounds) {
            Swatch::paint(painter, QRectF(bounds.center() - QPointF(13, 13), QSizeF(26, 26)), colour,
                          state_.background() == colour);
        });
        connect(swatch, &QAbstractButton::clicked, this, [this, colour] { state_.setBackground(colour); });
        row->addWidget(swatch);
    }
    auto* well = new CollageButton(this);
    well->setObjectName(QStringLiteral("collage-colour-well"));
    well->setPreferredSize(QSize(36, 36));
    well->setLabelPainter([this](QPainter& painter, const QRectF& bounds) {
        const QRectF ring(bounds.center() - QPointF(13, 13), QSizeF(26, 26));
        QConicalGradient hues(ring.center(), 90);
        // Seven stops at 0, 60 ... 360 degrees, the last one wrapped back to hue 0, so the ring's
        // hues meet without a seam.
        for (int i = 0; i <= 6; ++i)
            hues.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 200, 240));
        painter.setPen(Qt::NoPen);
        painter.setBrush(hues);
        painter.drawEllipse(ring);
        painter.setBrush(state_.background());
        // The disc inset by 6 px shows the current background inside the hue ring.
        painter.drawEllipse(ring.adjusted(6, 6, -6, -6));
    });
    connect(well, &QAbstractButton::clicked, this, [this] {
        // Opaque colours only: the collage has no transparency.
        const QColor picked = QColorDialog::getColor(state_.background(), this, backgroundTitle_->text());
        // A cancelled dialog returns an invalid colour and changes nothing. Rebuilding the colour
        // from red, green and blue forces full alpha.
        if (picked.isValid())
            state_.setBackground(QColor(picked.red(), picked.green(), picked.blue()));
    });
    row->addWidget(well);
    column->addLayout(row);
    column->addStretch(1);

    connect(&state_, &CollageStudioState::changed, this, &CollageSpacingControls::refresh);
    LanguageObserver::watch(this, [this] { retranslate(); });
}

// Creates the row's title label through the `title` reference, so the caller gets both the label
// and the returned slider.
QSlider* CollageSpacingControls::addSlider(QVBoxLayout* column, const char* name, QLabel*& title, double maximum,
                                           std::function<void(double)> set)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    title = new QLabel(this);
    title->setFont(Typography::font(Typography::TextStyle::footnote));
    title->setFixedWidth(64);
    row->addWidget(title);
    auto* slider = new TaveloSlider(Qt::Horizontal, this);
    slider->setObjectName(QLatin1String(name));
    slider->setRange(0, sliderSteps);
    connect(slider, &QSlider::valueChanged, this,
            [set = std::move(set), maximum](int steps) { set(maximum * steps / sliderSteps); });
    row->addWidget(slider, 1);
    column->addLayout(row);
    return slider;
}

void CollageSpacingControls::retranslate()
{
    gapTitle_->setText(AppLanguage::text("间距", "Gap", "Espace"));
    marginTitle_->setText(AppLanguage::text("外边距", "Margin", "Marge"));
    radiusTitle_->setText(AppLanguage::text("圆角", "Corners", "Coins"));
    backgroundTitle_->setText(AppLanguage::text("底色", "Background", "Fond"));
    gap_->setAccessibleName(gapTitle_->text());
    margin_->setAccessibleName(marginTitle_->text());
    radius_->setAccessibleName(radiusTitle_->text());
    refresh();
}

void CollageSpacingControls::refresh()
{
    // Signals are blocked while the sliders follow the state, so this update does not call the
    // setters and write the rounded step values back.
    const QSignalBlocker b1(gap_), b2(margin_), b3(radius_);
    gap_->setValue(toSteps(state_.gap(), maxGap));
    margin_->setValue(toSteps(state_.margin(), maxMargin));
    radius_->setValue(toSteps(state_.radius(), maxRadius));
    // Repaints the swatches and the well so the selection follows the background.
    for (QWidget* child : findChildren<CollageButton*>())
        child->update();
}
