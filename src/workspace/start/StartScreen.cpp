/*
 * Lays out the start screen as a title, a subtitle, a centred row of three StartCards and a
 * footer, between stretches, and paints a rounded frame behind them that turns solid and tinted
 * while a drop is targeted. The cards open nothing themselves: each sets flags on WorkspaceState,
 * such as the import mode, the file picker, the collage studio or the use-my-style flag. refresh
 * hides the style card when the model has no preferred preset and disables every card while the
 * model is busy.
 */
#include "workspace/start/StartScreen.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "imaging/render/FontFaces.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"
#include "ui/WorkspaceState.h"
#include "workspace/start/StartCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr int stackSpacing = 26;
constexpr int cardSpacing = 18;
constexpr int padding = 40;
constexpr double highlightRadius = 22;

// A centred label with a font and a foreground bound to a theme color.
QLabel* centredLabel(const QFont& font, Theme::Color color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    Theme::bindForeground(label, color);
    return label;
}

// Serif families from FontFaces, 44 px, light weight, with 6 px added between letters.
QFont titleFont()
{
    QFont font;
    font.setFamilies(FontFaces::families(FontFaces::Face::serif));
    font.setPixelSize(44);
    font.setWeight(QFont::Light);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    return font;
}

} // namespace

StartScreen::StartScreen(EditorModel& model, WorkspaceState& state, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , state_(state)
    , title_(centredLabel(titleFont(), Theme::ink, this))
    , subtitle_(centredLabel(Typography::font(Typography::TextStyle::title3, QFont::Light), Theme::inkSecondary, this))
    , footer_(centredLabel(Typography::font(Typography::TextStyle::footnote), Theme::inkSecondary, this))
    , choosePhotos_(new StartCard(QStringLiteral("photo.badge.plus"), this))
    , collage_(new StartCard(QStringLiteral("square.grid.2x2"), this))
    , useMyStyle_(new StartCard(QStringLiteral("wand.and.stars"), this))
{
    setObjectName(QStringLiteral("start-screen"));
    title_->setObjectName(QStringLiteral("start-title"));
    // The title is set once and never retranslated.
    title_->setText(QStringLiteral("Tavelo"));
    footer_->setObjectName(QStringLiteral("start-footer"));
    choosePhotos_->setObjectName(QStringLiteral("choose-photos"));
    collage_->setObjectName(QStringLiteral("start-collage"));
    useMyStyle_->setObjectName(QStringLiteral("start-my-style"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(stackSpacing);
    // The stretches above and below centre the block vertically; the card row has its own
    // stretches to centre it horizontally.
    column->addStretch(1);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(cardSpacing);
    cards->addStretch(1);
    for (StartCard* card : {choosePhotos_, collage_, useMyStyle_})
        cards->addWidget(card);
    cards->addStretch(1);
    column->addLayout(cards);
    column->addWidget(footer_);
    column->addStretch(1);

    connect(choosePhotos_, &QAbstractButton::clicked, this, [this] {
        state_.setImportMode(ImportMode::photos);
        state_.setFilePicker(true);
    });
    connect(collage_, &QAbstractButton::clicked, this, [this] {
        // The collage seed is cleared before the studio opens, so the studio starts empty.
        state_.setCollageSeed({});
        state_.setCollageStudio(true);
    });
    connect(useMyStyle_, &QAbstractButton::clicked, this, [this] {
        // The use-my-style flag is set before the file picker opens; otherwise this is the same
        // import as the choose-photos card.
        state_.setUseMyStyle(true);
        state_.setImportMode(ImportMode::photos);
        state_.setFilePicker(true);
    });

    // A change of presets decides the style card's visibility and detail, and a change of busy
    // state decides whether the cards are enabled.
    connect(&model_, &EditorModel::presetsChanged, this, &StartScreen::refresh);
    connect(&model_, &EditorModel::busyChanged, this, &StartScreen::refresh);
    // The drop target and the theme only affect painting, so a repaint is enough.
    connect(&state_, &WorkspaceState::dropTargetedChanged, this, qOverload<>(&QWidget::update));
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    LanguageObserver::watch(this, [this] { retranslate(); });
}

void StartScreen::retranslate()
{
    subtitle_->setText(AppLanguage::text("把一组照片装裱成统一的风格", "Give a set of photos one consistent frame",
                                         "Donnez à une série de photos un même encadrement"));
    footer_->setText(AppLanguage::text("照片在本机处理，原图不会被修改。",
                                       "Photos are processed on this computer. Originals are never changed.",
                                       "Les photos restent sur cet ordinateur. Les originaux ne sont jamais modifiés."));
    choosePhotos_->setTitle(AppLanguage::text("装裱照片", "Frame photos", "Encadrer"));
    choosePhotos_->setDetail(AppLanguage::text("选择或拖入照片 · Ctrl+O", "Choose or drop photos · Ctrl+O",
                                               "Choisir ou déposer · Ctrl+O"));
    collage_->setTitle(AppLanguage::text("拼图", "Collage", "Collage"));
    collage_->setDetail(AppLanguage::text("多张照片拼成一张", "Combine photos into one", "Assembler plusieurs photos"));
    // The style card gets no translated detail; refresh sets it to the preset's name.
    useMyStyle_->setTitle(AppLanguage::text("用我的风格", "Use my style", "Mon style"));
    refresh();
}

void StartScreen::refresh()
{
    // With no preferred preset the style card is hidden and its detail is empty.
    const std::optional<SavedPreset> preferred = model_.preferredPreset();
    useMyStyle_->setVisible(preferred.has_value());
    useMyStyle_->setDetail(preferred ? preferred->name : QString());
    // The enabled state is applied to every card, the hidden style card included.
    const bool enabled = !model_.busy();
    for (StartCard* card : {choosePhotos_, collage_, useMyStyle_})
        card->setEnabled(enabled);
}

void StartScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool targeted = state_.dropTargeted();
    // A targeted drop gets a solid 2.0 line; otherwise the line is a dashed 1.2.
    const double width = targeted ? 2.0 : 1.2;
    // The stroke lies inside the shape: inset by half the line.
    const QRectF shape = QRectF(rect()).adjusted(highlightInset, highlightInset, -highlightInset, -highlightInset);
    const QRectF line = shape.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPainterPath path;
    // The radius is reduced by half the line width so that the stroke's outer edge follows the 22
    // corner of the shape. For example, width 2 gives a line rect inset by 1 and a radius of 21.
    path.addRoundedRect(line, highlightRadius - width / 2, highlightRadius - width / 2);
    if (targeted) {
        QColor fill = Theme::color(Theme::accent);
        fill.setAlphaF(0.06);
        QPainterPath filled;
        // The tint fills the whole shape at 6% opacity under the stroke, and only while targeted.
        filled.addRoundedRect(shape, highlightRadius, highlightRadius);
        painter.fillPath(filled, fill);
    }
    // A flat cap keeps each dash at its exact length, because the cap adds nothing at the ends.
    QPen pen(Theme::color(targeted ? Theme::accent : Theme::hairline), width, Qt::SolidLine, Qt::FlatCap,
             Qt::MiterJoin);
    pen.setMiterLimit(10);
    if (!targeted)
        pen.setDashPattern({7 / width, 6 / width}); // Qt counts dashes in line widths
    painter.setPen(pen);
    painter.drawPath(path);
}
