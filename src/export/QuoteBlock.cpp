/*
 * Shows a quote and its author line as two centered, wrapped, selectable labels in a fixed-width
 * column that fades in and out. The opacity effect starts at 0, so the block stays invisible until
 * setShown makes it visible. The fade animation only writes into that effect. retranslate, run
 * through LanguageObserver, refills both texts and refits each label's height.
 */
#include "export/QuoteBlock.h"

#include "imaging/FontFaces.h"
#include "ui/LanguageObserver.h"
#include "ui/Motion.h"
#include "ui/Theme.h"
#include "ui/Typography.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The wait before a full-motion fade starts; with reduced motion the fade starts at once.
constexpr int delayMs = 700;

} // namespace

QuoteBlock::QuoteBlock(const PhotographyQuote& quote, int width, int spacing, QWidget* parent)
    : QWidget(parent)
    , quote_(quote)
    , width_(width)
    , text_(nullptr)
    , author_(nullptr)
    , opacity_(new QGraphicsOpacityEffect(this))
    , fade_(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("export-quote"));
    setFixedWidth(width);
    QFont serif = FontFaces::font(FontFaces::Face::serif, 14);
    serif.setItalic(true);
    text_ = wrappedLabel(serif, Theme::ink, this);
    author_ = wrappedLabel(Typography::font(Typography::TextStyle::footnote), Theme::inkSecondary, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(text_);
    layout->addWidget(author_);
    opacity_->setOpacity(0);
    setGraphicsEffect(opacity_);
    connect(fade_, &QVariantAnimation::valueChanged, opacity_,
            [this](const QVariant& v) { opacity_->setOpacity(v.toDouble()); });
    LanguageObserver::watch(this, [this] { retranslate(); });
}

void QuoteBlock::retranslate()
{
    text_->setText(quote_.text());
    author_->setText(quote_.authorLine());
    // A fixed width lets the wrapped lines set the height.
    for (QLabel* label : {text_, author_})
        label->setFixedSize(width_, label->heightForWidth(width_));
}

void QuoteBlock::setShown(bool shown, bool reduced, bool animated)
{
    shown_ = shown;
    fade_->stop();
    if (!animated) {
        opacity_->setOpacity(shown ? 1 : 0);
        return;
    }
    // Reduced motion uses a short ease-in-out; full motion uses a 600 ms out-cubic fade. Each fade
    // starts from the current opacity, so reversing mid-fade does not jump.
    const Motion motion = reduced ? Motion::easeInOut(0.2) : Motion{600, QEasingCurve(QEasingCurve::OutCubic)};
    fade_->setStartValue(opacity_->opacity());
    fade_->setEndValue(shown ? 1.0 : 0.0);
    fade_->setDuration(motion.durationMs);
    fade_->setEasingCurve(motion.curve);
    if (reduced)
        return fade_->start();
    // shown_ holds the latest request. If setShown is called with the opposite value within the
    // 700 ms, this timer sees the mismatch and does not start. Using fade_ as the context means
    // the timer cannot fire after fade_ is gone.
    QTimer::singleShot(delayMs, fade_, [this, shown] {
        if (shown_ == shown)
            fade_->start();
    });
}

double QuoteBlock::displayedOpacity() const
{
    return opacity_->opacity();
}

QLabel* QuoteBlock::wrappedLabel(const QFont& font, Theme::Color color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Theme::bindForeground(label, color);
    return label;
}
