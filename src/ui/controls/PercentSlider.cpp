#include "ui/controls/PercentSlider.h"

#include "platform/Accessibility.h"
#include "platform/Haptics.h"
#include "ui/controls/TaveloSlider.h"
#include "ui/controls/TextLine.h"
#include "ui/style/Motion.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Positions of the integer slider across the range: fine enough to read as continuous.
constexpr int resolution = 10000;
// A pause this long ends a burst of keyboard, wheel or groove steps.
constexpr int burstMs = 1000;

} // namespace

// The percentage in the accent colour: a new value rolls in from below while
// the old one leaves upwards (a state flip's motion; at once with reduce motion).
class PercentSlider::RollingValue : public QWidget {
public:
    explicit RollingValue(QWidget* parent)
        : QWidget(parent)
        , outgoing_(new TextLine(Theme::accent, this))
        , incoming_(new TextLine(Theme::accent, this))
    {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        for (TextLine* line : {outgoing_, incoming_}) {
            line->setFont(Typography::font(Typography::TextStyle::subheadline, QFont::DemiBold));
            line->setTabularDigits(true);
        }
        connect(&roll_, &QVariantAnimation::valueChanged, this, &RollingValue::place);
    }

    QString text() const { return incoming_->text(); }
    void setText(const QString& text)
    {
        if (text == incoming_->text())
            return;
        outgoing_->setText(incoming_->text());
        incoming_->setText(text);
        setAccessibleName(text);
        updateGeometry();
        Motion::stateFlip(Accessibility::shared().reduceMotion()).run(roll_, 0.0, 1.0);
        place();
    }

    QSize sizeHint() const override { return incoming_->sizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    void place()
    {
        const double progress = roll_.state() == QAbstractAnimation::Running ? roll_.currentValue().toDouble() : 1.0;
        const int h = height();
        incoming_->setGeometry(0, int(std::lround((1 - progress) * h)), width(), h);
        outgoing_->setGeometry(0, int(std::lround(-progress * h)), width(), h);
        outgoing_->setVisible(progress < 1);
    }

    TextLine* outgoing_;
    TextLine* incoming_;
    QVariantAnimation roll_;
};

PercentSlider::PercentSlider(QWidget* parent)
    : QWidget(parent)
    , title_(new QLabel(this))
    , valueText_(new RollingValue(this))
    , slider_(new TaveloSlider(Qt::Horizontal, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 4 + 6, 14, 4 + 6);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    title_->setFont(Typography::font(Typography::TextStyle::body));
    Theme::bindForeground(title_, Theme::ink);
    valueText_->setObjectName(QStringLiteral("percent-value"));
    top->addWidget(title_, 1);
    top->addWidget(valueText_);
    column->addLayout(top);
    column->addWidget(slider_);

    slider_->setRange(0, resolution);
    slider_->setSingleStep(resolution / 100);
    slider_->setPageStep(resolution / 10);
    burst_.setSingleShot(true);
    burst_.setInterval(burstMs);
    connect(slider_, &QSlider::sliderPressed, this, [this] {
        dragging_ = true;
        burst_.stop();
        emit editingStarted();
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] { dragging_ = false; });
    connect(slider_, &QSlider::actionTriggered, this, &PercentSlider::stepped);
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        const double v = minimum_ + (maximum_ - minimum_) * position / resolution;
        show(v);
        emit valueEdited(v);
    });
    show(0);
}

void PercentSlider::setTitle(const QString& title)
{
    title_->setText(title);
    slider_->setAccessibleName(title);
}

void PercentSlider::setRange(double minimum, double maximum)
{
    minimum_ = minimum;
    maximum_ = maximum;
    setValue(value_);
}

void PercentSlider::setValue(double value)
{
    const QSignalBlocker blocker(slider_);
    slider_->setValue(position(value));
    show(value);
}

QString PercentSlider::valueText() const
{
    return valueText_->text();
}

void PercentSlider::setValueTextVisible(bool visible)
{
    valueText_->setVisible(visible);
}

int PercentSlider::percent(double value)
{
    return int(std::round(value * 100)); // std::round takes halves away from zero
}

void PercentSlider::show(double value)
{
    const int before = percent(value_);
    value_ = value;
    const int now = percent(value);
    valueText_->setText(QString::number(now) + QLatin1Char('%'));
    // A tick each time the shown percentage crosses a multiple of five.
    if (before / 5 != now / 5)
        Haptics::selection();
}

void PercentSlider::stepped()
{
    // A drag reports its own start; every other way of moving the slider
    // (arrow keys, the wheel, which moves it too, a click on the groove)
    // belongs to a burst.
    if (dragging_ || slider_->isSliderDown())
        return;
    if (!burst_.isActive())
        emit editingStarted();
    burst_.start();
}

int PercentSlider::position(double value) const
{
    if (!(maximum_ > minimum_))
        return 0;
    const double t = std::clamp((value - minimum_) / (maximum_ - minimum_), 0.0, 1.0);
    return int(std::lround(t * resolution));
}
