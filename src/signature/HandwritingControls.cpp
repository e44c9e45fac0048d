/*
 * Builds the studio's control panel and keeps it bound both ways to HandwritingController. Each
 * widget's user signal writes one controller field; each of the controller's five change signals
 * calls refresh, which sets every widget back from the controller under QSignalBlocker so the
 * write-back does not loop. retranslate rebuilds all texts and item lists for the interface
 * language and ends by calling refresh to restore the selections that clearing removed. The pen
 * picker is a combo box in compact mode and a segmented picker otherwise, both mapped onto
 * penValues. A stacked row swaps colour, width and finish for the eraser's hint when the eraser is
 * chosen.
 */
#include "signature/HandwritingControls.h"

#include "document/AppLanguage.h"
#include "signature/HandwritingController.h"
#include "ui/controls/ColourWell.h"
#include "ui/controls/SegmentedPicker.h"
#include "ui/controls/SymbolView.h"
#include "ui/controls/TaveloSlider.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The slider moves in tenths of a drawing unit.
constexpr int sliderSteps = 10;

// Same order as penValues: the combo box maps an item index to a pen by position, and the segments
// pair each value with its title.
QStringList penTitles()
{
    return {AppLanguage::text("钢笔", "Fountain", "Plume"), AppLanguage::text("签字笔", "Signature", "Signature"),
            AppLanguage::text("铅笔", "Pencil", "Crayon"), AppLanguage::text("马克笔", "Marker", "Marqueur"),
            AppLanguage::text("橡皮擦", "Eraser", "Gomme")};
}

QLabel* secondaryLabel(Typography::TextStyle style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFont(Typography::font(style));
    label->setWordWrap(true);
    Theme::bindForeground(label, Theme::inkSecondary);
    return label;
}

} // namespace

const QStringList& HandwritingControls::penValues()
{
    // Built once; these tags are what the controller stores and what toolFor matches.
    static const QStringList values{QStringLiteral("fountain"), QStringLiteral("signature"),
                                    QStringLiteral("pencil"), QStringLiteral("marker"), QStringLiteral("eraser")};
    return values;
}

HandwritingControls::HandwritingControls(HandwritingController& controller, bool compact, QWidget* parent)
    : TaveloSurface(parent), controller_(controller), compact_(compact)
{
    setObjectName(QStringLiteral("signing-controls"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 9, 14, 8);
    column->setSpacing(9);

    mode_ = new SegmentedPicker(this);
    mode_->setObjectName(QStringLiteral("signing-mode"));
    connect(mode_, &SegmentedPicker::activated, this,
            [this](const QString& tag) { controller_.setMoving(tag == QLatin1String("move")); });
    column->addWidget(mode_);

    if (compact_) {
        penMenu_ = new QComboBox(this);
        penMenu_->setObjectName(QStringLiteral("signing-tool"));
        penMenu_->setSizeAdjustPolicy(QComboBox::AdjustToContents); // measured again in another language
        connect(penMenu_, &QComboBox::activated, this,
                [this](int index) { controller_.setPen(penValues().value(index)); });
        column->addWidget(penMenu_);
    } else {
        penSegments_ = new SegmentedPicker(this);
        penSegments_->setObjectName(QStringLiteral("signing-tool"));
        connect(penSegments_, &SegmentedPicker::activated, this, [this](const QString& tag) { controller_.setPen(tag); });
        column->addWidget(penSegments_);
    }

    toolRow_ = new QStackedWidget(this);
    auto* inkRow = new QWidget(toolRow_);
    auto* inkLayout = new QHBoxLayout(inkRow);
    inkLayout->setContentsMargins(0, 0, 0, 0);
    colour_ = new ColourWell(inkRow);
    colour_->setObjectName(QStringLiteral("signing-color"));
    // Both the live preview and the final edit write the colour, so the ink follows the well while
    // it is being adjusted.
    connect(colour_, &ColourWell::colorPreviewed, this, [this](const QColor& c) { controller_.setColor(c); });
    connect(colour_, &ColourWell::colorEdited, this, [this](const QColor& c) { controller_.setColor(c); });
    width_ = new TaveloSlider(Qt::Horizontal, inkRow);
    width_->setObjectName(QStringLiteral("signing-width"));
    // Tenths of a unit: widths 1 to 24 become slider values 10 to 240.
    width_->setRange(int(minimumWidth * sliderSteps), int(maximumWidth * sliderSteps));
    connect(width_, &QSlider::valueChanged, this,
            [this](int value) { controller_.setWidth(double(value) / sliderSteps); });
    effect_ = new QComboBox(inkRow);
    effect_->setObjectName(QStringLiteral("signing-effect"));
    effect_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(effect_, &QComboBox::activated, this,
            [this](int index) { controller_.setFinish(HandwritingFinishes::all().value(index)); });
    inkLayout->addWidget(colour_);
    inkLayout->addWidget(width_, 1);
    inkLayout->addWidget(effect_);
    // The width slider keeps a comfortable length in a wide stacked panel; the
    // row stays centred around it.
    width_->setMaximumWidth(maximumSliderLength);
    // Stretches of 1, 100 and 1 give the slider nearly all spare room until it reaches its 320-px
    // cap; beyond that the two outer stretches share the rest equally, keeping the row centred.
    inkLayout->insertStretch(0, 1);
    inkLayout->setStretch(inkLayout->indexOf(width_), 100);
    inkLayout->addStretch(1);

    auto* eraserRow = new QWidget(toolRow_);
    eraserRow->setObjectName(QStringLiteral("signing-eraser-hint"));
    eraserRow->setFixedHeight(34);
    auto* eraserLayout = new QHBoxLayout(eraserRow);
    eraserLayout->setContentsMargins(0, 0, 0, 0);
    eraserLayout->setSpacing(6);
    eraserLayout->addStretch(1);
    eraserLayout->addWidget(new SymbolView(QStringLiteral("eraser"), 16, Theme::inkSecondary, eraserRow));
    eraserHint_ = secondaryLabel(Typography::TextStyle::caption, eraserRow);
    eraserHint_->setObjectName(QStringLiteral("signing-eraser-text"));
    eraserLayout->addWidget(eraserHint_);
    eraserLayout->addStretch(1);
    // Page order matters: refresh shows page 1 for the eraser and page 0 for every other pen.
    toolRow_->addWidget(inkRow);
    toolRow_->addWidget(eraserRow);
    column->addWidget(toolRow_);

    gestureHint_ = secondaryLabel(Typography::TextStyle::footnote, this);
    gestureHint_->setObjectName(QStringLiteral("signing-hint"));
    gestureHint_->setAlignment(Qt::AlignHCenter);
    column->addWidget(gestureHint_);
    toolRow_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    // Every field change, from these controls or elsewhere, resyncs the whole panel.
    for (auto signal : {&HandwritingController::penChanged, &HandwritingController::colorChanged,
                        &HandwritingController::widthChanged, &HandwritingController::movingChanged,
                        &HandwritingController::finishChanged})
        connect(&controller_, signal, this, &HandwritingControls::refresh);
    LanguageObserver::watch(this, [this] { retranslate(); });
}

void HandwritingControls::retranslate()
{
    // The tags stay the fixed "draw" and "move" in every language; only the titles change.
    mode_->setSegments({QStringLiteral("draw"), QStringLiteral("move")},
                       {AppLanguage::text("书写", "Draw", "Dessiner"), AppLanguage::text("移动", "Move", "Déplacer")});
    mode_->setSymbols({QStringLiteral("pencil.tip"), QStringLiteral("hand.draw")});
    mode_->setAccessibleName(AppLanguage::text("操作", "Mode", "Mode"));
    const QString penTitle = AppLanguage::text("笔", "Pen", "Stylo");
    if (penSegments_) {
        penSegments_->setSegments(penValues(), penTitles());
        penSegments_->setAccessibleName(penTitle);
    } else {
        // Blocked while the menu is emptied and refilled, so the passing index changes raise no
        // signals; refresh at the end reselects the controller's pen.
        const QSignalBlocker block(penMenu_);
        penMenu_->clear();
        penMenu_->addItems(penTitles());
        penMenu_->setAccessibleName(penTitle);
    }
    {
        const QSignalBlocker block(effect_);
        effect_->clear();
        // Items follow the order of all(), which the activated handler relies on to map an index
        // back to a finish.
        for (HandwritingFinish finish : HandwritingFinishes::all())
            effect_->addItem(HandwritingFinishes::title(finish));
        effect_->setAccessibleName(AppLanguage::text("效果", "Effect", "Effet"));
    }
    width_->setAccessibleName(AppLanguage::text("粗细", "Width", "Épaisseur"));
    colour_->setTitle(AppLanguage::text("颜色", "Color", "Couleur"));
    eraserHint_->setText(AppLanguage::text("在笔迹上滑动即可擦除", "Drag over strokes to erase",
                                           "Glissez sur les traits pour les effacer"));
    gestureHint_->setText(AppLanguage::text(
        "按住 Ctrl 滚动滚轮或在触控板上双指捏合即可缩放，滚动滚轮可上下左右移动；笔迹会固定在成品上。切换到“移动”、按住空格键或用鼠标中键拖动即可查看，照片下方留白也能书写。",
        "Ctrl+scroll or pinch on a trackpad to zoom, and scroll to move around. Strokes stay fixed to the finished "
        "frame. Switch to Move, hold Space or drag with the middle button to move with the mouse; the blank area "
        "below the photo is writable too.",
        "Ctrl\u00a0+\u00a0molette ou pincement sur le pavé tactile pour zoomer, molette pour vous déplacer. Les traits restent "
        "fixés au cadre final. Passez en Déplacer, maintenez Espace ou faites glisser avec le bouton du milieu pour "
        "naviguer à la souris\u00a0; la zone blanche sous la photo est aussi accessible."));
    // Clearing the menus dropped their selections; refresh puts them back.
    refresh();
}

void HandwritingControls::refresh()
{
    mode_->setCurrentTag(controller_.moving() ? QStringLiteral("move") : QStringLiteral("draw"));
    if (penSegments_) {
        penSegments_->setCurrentTag(controller_.pen());
    } else {
        const QSignalBlocker block(penMenu_);
        // A pen missing from penValues gives index -1, leaving the menu with no selection.
        penMenu_->setCurrentIndex(int(penValues().indexOf(controller_.pen())));
    }
    toolRow_->setCurrentIndex(controller_.pen() == QLatin1String("eraser") ? 1 : 0);
    colour_->setColor(controller_.color());
    {
        const QSignalBlocker block(width_);
        // Rounded to the nearest tenth, so 6.46 shows as 65; the blocker stops that rounded value
        // being written back into the controller.
        width_->setValue(int(std::lround(controller_.width() * sliderSteps)));
    }
    const QSignalBlocker block(effect_);
    // Blocked so selecting the current finish does not echo back to the controller.
    effect_->setCurrentIndex(int(HandwritingFinishes::all().indexOf(controller_.finish())));
}
