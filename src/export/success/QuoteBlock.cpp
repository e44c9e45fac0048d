/*
 * Lays out a quote as two wrapped labels in a fixed-width column and fades them by changing the
 * alpha of their text colours. The constructor starts fully transparent. setShown then drives a
 * QVariantAnimation whose values pass through applyOpacity. Theme changes reapply the current
 * opacity, so a new palette keeps the fade level. Text is set only in retranslate, which the
 * language observer calls.
 */
#include "export/success/QuoteBlock.h"

#include "imaging/render/FontFaces.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Motion.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The pause before a full-motion fade starts, so the quote arrives after the other pieces; reduced
// motion and unanimated changes skip it.
constexpr int delayMs = 700;

} // namespace

QuoteBlock::QuoteBlock(const PhotographyQuote& quote, int width, int spacing, QWidget* parent)
    : QWidget(parent)
    , quote_(quote)
    , width_(width)
    , text_(nullptr)
    , author_(nullptr)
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
    // Starts invisible so nothing flashes before the first setShown; this also stores 0 in
    // opacity_, which becomes the start value of the first fade.
    applyOpacity(0);
    connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyOpacity(v.toDouble()); });
    // applyOpacity builds each colour from the theme as it is at that moment, so a theme switch
    // needs it run again at the stored opacity.
    connect(&Theme::notifier(), &Theme::changed, this, [this] { applyOpacity(opacity_); });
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
    // Stopping first cancels any running fade, so the new one starts from whatever opacity is on
    // screen now.
    fade_->stop();
    if (!animated) {
        applyOpacity(shown ? 1 : 0);
        return;
    }
    const Motion motion = reduced ? Motion::easeInOut(0.2) : Motion{600, QEasingCurve(QEasingCurve::OutCubic)};
    fade_->setStartValue(opacity_);
    fade_->setEndValue(shown ? 1.0 : 0.0);
    fade_->setDuration(motion.durationMs);
    fade_->setEasingCurve(motion.curve);
    // Reduced motion starts at once, without the 700 ms delay.
    if (reduced)
        return fade_->start();
    // The timer is bound to fade_'s lifetime. The check drops a stale start: for example, show and
    // then hide within 700 ms leaves shown_ false, so the show's timer does nothing.
    QTimer::singleShot(delayMs, fade_, [this, shown] {
        if (shown_ == shown)
            fade_->start();
    });
}

// The fade is carried by the texts' own colours: a graphics effect inside a
// scroll area is not redrawn where the area scrolls, and left a blank gap.
void QuoteBlock::applyOpacity(double opacity)
{
    opacity_ = opacity;
    // Each label is paired with its own theme role, so the author line keeps its secondary colour
    // while fading.
    const std::pair<QLabel*, Theme::Color> texts[] = {{text_, Theme::ink}, {author_, Theme::inkSecondary}};
    for (const auto& [label, role] : texts) {
        QColor colour = Theme::color(role);
        // For example, opacity 0.5 gives the theme colour at half alpha.
        colour.setAlphaF(float(opacity));
        QPalette palette = label->palette();
        // Only the Active and Inactive groups change; the Disabled group keeps its palette colour.
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
            palette.setColor(group, QPalette::WindowText, colour);
        label->setPalette(palette);
    }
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
