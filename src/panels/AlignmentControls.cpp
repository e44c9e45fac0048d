/*
 * Builds the photo placement panel: a 3 × 3 quick-alignment grid, centring buttons, axis locks, X
 * and Y sliders, a reset, and a photo chooser with "Apply to all". Each control writes frame
 * settings through EditBindings, and refresh, registered with PanelForm::watch against the model,
 * reads the settings back into the controls with their signals blocked, so programmatic updates
 * are not sent back as edits. The highlighted grid cell lives in WorkspaceState rather than in the
 * frame settings, and refreshGrid reads it when that state signals a change. retranslate sets
 * every visible and accessible string.
 */
#include "panels/AlignmentControls.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "panels/PanelForm.h"
#include "ui/controls/FormSection.h"
#include "ui/controls/PercentSlider.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloToggle.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Symbols.h"
#include "ui/WorkspaceState.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The fixed side of each grid button and of the square painted inside it.
constexpr int cellSide = 44;
// The sliders run from −0.45 to 0.45.
constexpr double positionRange = 0.45;

// A grid cell's label: a small dot, or the scope symbol in the accent colour
// for the highlighted cell, on a muted rounded square.
class CellButton : public TaveloButton {
public:
    using TaveloButton::TaveloButton;

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override
    {
        // A square of cellSide centred in the label rect, filled with ink at 6% alpha.
        const QRectF square(rect.center().x() - cellSide / 2.0, rect.center().y() - cellSide / 2.0, cellSide,
                            cellSide);
        QColor fill = Theme::color(Theme::ink);
        fill.setAlphaF(0.06f);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(square, 7, 7);
        const bool chosen = isSelected();
        // The selected cell shows a 20-pixel scope symbol in the accent colour; the others show a
        // 7-pixel dot in secondary ink.
        const double side = chosen ? 20 : 7;
        const QRectF mark(square.center().x() - side / 2, square.center().y() - side / 2, side, side);
        Symbols::paint(painter, chosen ? QStringLiteral("dot.scope") : QStringLiteral("circle.fill"), mark,
                       Theme::color(chosen ? Theme::accent : Theme::inkSecondary));
    }
    QSize labelSizeHint() const override { return {cellSide, cellSide}; }
};

} // namespace

QString AlignmentControls::positionName(int cell)
{
    // Cells are numbered row by row from the top left, cell = row × 3 + column; any other number
    // gives an empty string.
    switch (cell) {
    case 0:
        return AppLanguage::text("左上", "Top left", "En haut à gauche");
    case 1:
        return AppLanguage::text("上方居中", "Top center", "En haut au centre");
    case 2:
        return AppLanguage::text("右上", "Top right", "En haut à droite");
    case 3:
        return AppLanguage::text("左侧居中", "Center left", "Au centre à gauche");
    case 4:
        return AppLanguage::text("正中", "Center", "Centre");
    case 5:
        return AppLanguage::text("右侧居中", "Center right", "Au centre à droite");
    case 6:
        return AppLanguage::text("左下", "Bottom left", "En bas à gauche");
    case 7:
        return AppLanguage::text("下方居中", "Bottom center", "En bas au centre");
    case 8:
        return AppLanguage::text("右下", "Bottom right", "En bas à droite");
    }
    return {};
}

AlignmentControls::AlignmentControls(EditBindings& bindings, QWidget* parent)
    : QWidget(parent)
    , bindings_(bindings)
    , placement_(new FormSection(this))
    , set_(new FormSection(this))
    , gridTitle_(PanelForm::note(QStringLiteral("quick-position-title")))
    , centerX_(PanelForm::rowButton(QStringLiteral("placement-center-x")))
    , centerY_(PanelForm::rowButton(QStringLiteral("placement-center-y")))
    , lockX_(new TaveloToggle)
    , lockY_(new TaveloToggle)
    , reset_(PanelForm::rowButton(QStringLiteral("placement-reset")))
    , photo_(PanelForm::picker(QStringLiteral("placement-photo"), {}))
    , applyToAll_(PanelForm::rowButton(QStringLiteral("placement-apply-to-all")))
{
    // Two sections stacked: placement_ holds the grid, centring row, locks, sliders and reset;
    // set_ holds the photo chooser and "Apply to all".
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(18);
    layout->addWidget(placement_);
    layout->addWidget(set_);

    placement_->addRow(buildGrid());
    auto* centring = new QWidget;
    auto* centringRow = new QHBoxLayout(centring);
    centringRow->setContentsMargins(0, 2, 0, 2);
    centringRow->addWidget(centerX_);
    centringRow->addStretch(1);
    centringRow->addWidget(centerY_);
    placement_->addRow(centring);
    lockX_->setObjectName(QStringLiteral("placement-lock-x"));
    lockXLabel_ = placement_->addLabeledRow(lockX_);
    lockY_->setObjectName(QStringLiteral("placement-lock-y"));
    lockYLabel_ = placement_->addLabeledRow(lockY_);
    // Each slider's setter writes one axis of the frame settings.
    x_ = PanelForm::slider(bindings_, QStringLiteral("placement-x"), -positionRange, positionRange,
                           [](FrameSettings& s, double v) { s.x = v; });
    placement_->addRow(x_);
    y_ = PanelForm::slider(bindings_, QStringLiteral("placement-y"), -positionRange, positionRange,
                           [](FrameSettings& s, double v) { s.y = v; });
    placement_->addRow(y_);
    placement_->addRow(reset_);

    photoLabel_ = set_->addLabeledRow(photo_);
    set_->addRow(applyToAll_);

    // Each centring button zeroes only its own axis and leaves the other untouched.
    connect(centerX_, &QAbstractButton::clicked, this, [this] { bindings_.edit([](FrameSettings& s) { s.x = 0; }); });
    connect(centerY_, &QAbstractButton::clicked, this, [this] { bindings_.edit([](FrameSettings& s) { s.y = 0; }); });
    // refresh blocks these toggles' signals when it sets them, so only a user's toggle reaches the
    // bindings.
    connect(lockX_, &QAbstractButton::toggled, this, [this](bool on) { bindings_.set(Fields::lockX, on); });
    connect(lockY_, &QAbstractButton::toggled, this, [this](bool on) { bindings_.set(Fields::lockY, on); });
    connect(reset_, &QAbstractButton::clicked, this, [this] {
        bindings_.edit([](FrameSettings& s) {
            // Reset restores scale 0.82, centres both axes and clears both locks; the highlighted
            // grid cell in WorkspaceState is left as it is.
            s.scale = 0.82;
            s.x = 0;
            s.y = 0;
            s.lockX = false;
            s.lockY = false;
        });
    });
    // activated is emitted on user choice only, so the rebuild in refreshPhotos does not change
    // the selection; the photo's id is read from the item data.
    connect(photo_, &QComboBox::activated, this, [this](int index) {
        bindings_.model().select(photo_->itemData(index).toUuid());
    });
    connect(applyToAll_, &QAbstractButton::clicked, this,
            [this] { bindings_.state().applyToSet(bindings_.model()); });
    // The chooser's visibility depends on the window width, so a width change rebuilds it.
    connect(&bindings_.state(), &WorkspaceState::quickPositionChanged, this, &AlignmentControls::refreshGrid);
    connect(&bindings_.state(), &WorkspaceState::regularWidthChanged, this, &AlignmentControls::refreshPhotos);

    LanguageObserver::watch(this, [this] { retranslate(); });
    PanelForm::watch(this, bindings_.model(), [this] { refresh(); });
}

QWidget* AlignmentControls::buildGrid()
{
    auto* block = new QWidget;
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(10);
    column->addWidget(gridTitle_);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(6);
    // Cell n goes to row n / 3 and column n % 3; cell 5 lands at row 1, column 2.
    for (int cell = 0; cell < 9; ++cell) {
        auto* button = new CellButton;
        button->setObjectName(QStringLiteral("quick-position-%1").arg(cell));
        button->setHorizontalPadding(0);
        button->setFixedSize(cellSide, cellSide);
        // The cell number is captured by value, so each button places its own cell.
        connect(button, &QAbstractButton::clicked, this, [this, cell] { placeAtCell(cell); });
        grid->addWidget(button, cell / 3, cell % 3);
        cells_.append(button);
    }
    auto* centred = new QHBoxLayout;
    centred->addStretch(1);
    centred->addLayout(grid);
    centred->addStretch(1);
    column->addLayout(centred);
    return block;
}

void AlignmentControls::placeAtCell(int cell)
{
    // The highlighted cell is recorded in the workspace state, separately from the frame edit that
    // follows.
    bindings_.state().setQuickPosition(cell);
    bindings_.edit([cell](FrameSettings& s) {
        // Column and row become −1, 0 or 1; cell 7 gives x = 0, y = 1. Both locks are cleared,
        // since refresh disables the slider of a locked axis.
        s.x = cell % 3 - 1;
        s.y = cell / 3 - 1;
        s.lockX = false;
        s.lockY = false;
    });
}

void AlignmentControls::retranslate()
{
    placement_->setFooter(AppLanguage::text("也可以直接在画面上拖动和缩放。",
                                            "You can also drag and pinch on the photo.",
                                            "Vous pouvez aussi glisser et pincer sur la photo."));
    gridTitle_->setText(AppLanguage::text("快速定位", "Quick alignment", "Alignement rapide"));
    centerX_->setText(AppLanguage::text("水平居中", "Center X", "Centrer en X"));
    centerY_->setText(AppLanguage::text("垂直居中", "Center Y", "Centrer en Y"));
    lockXLabel_->setText(AppLanguage::text("左右等距", "Equal left & right", "Gauche et droite égales"));
    lockYLabel_->setText(AppLanguage::text("上下等距", "Equal top & bottom", "Haut et bas égaux"));
    x_->setTitle(AppLanguage::text("水平位置", "Horizontal position", "Position horizontale"));
    y_->setTitle(AppLanguage::text("垂直位置", "Vertical position", "Position verticale"));
    reset_->setText(AppLanguage::text("还原位置与大小", "Reset placement", "Réinitialiser la position"));
    photoLabel_->setText(AppLanguage::text("当前照片", "Current photo", "Photo actuelle"));
    applyToAll_->setText(AppLanguage::text("应用到全部", "Apply to all", "Appliquer à tout"));
    // Each cell gets its position name, then refreshGrid resets the "Selected" description in the
    // new language.
    for (int cell = 0; cell < cells_.size(); ++cell)
        cells_[cell]->setAccessibleName(positionName(cell));
    refreshGrid();
}

void AlignmentControls::refresh()
{
    const FrameSettings s = bindings_.settings();
    // Blocking each toggle keeps setChecked from emitting toggled, which would write the lock
    // straight back through the bindings.
    for (auto [toggle, on] : {std::pair{lockX_, s.lockX}, std::pair{lockY_, s.lockY}}) {
        const QSignalBlocker blocker(toggle);
        toggle->setChecked(on);
    }
    x_->setValue(s.x);
    y_->setValue(s.y);
    // A locked axis disables its slider.
    x_->setEnabled(!s.lockX);
    y_->setEnabled(!s.lockY);
    refreshPhotos();
}

void AlignmentControls::refreshGrid()
{
    const int chosen = bindings_.state().quickPosition();
    // A quick position outside 0–8 leaves no cell selected.
    for (int cell = 0; cell < cells_.size(); ++cell) {
        cells_[cell]->setSelected(cell == chosen);
        cells_[cell]->setAccessibleDescription(
            cell == chosen ? AppLanguage::text("已选中", "Selected", "Sélectionné") : QString());
    }
}

void AlignmentControls::refreshPhotos()
{
    // At desktop widths the filmstrip offers both; only a narrow window needs them here.
    const QList<PhotoItem>& photos = bindings_.model().photos();
    // The set section shows only in a narrow window with at least two photos.
    set_->setVisible(!bindings_.state().regularWidth() && photos.size() >= 2);
    // The chooser's signals stay blocked while it is cleared and refilled.
    const QSignalBlocker blocker(photo_);
    photo_->clear();
    for (int i = 0; i < photos.size(); ++i)
        photo_->addItem(QStringLiteral("%1 / %2").arg(i + 1).arg(photos.size()), photos[i].id);
    const std::optional<QUuid> selected = bindings_.model().selected();
    // With no selection, or an id not in the list, findData gives −1 and the chooser shows no
    // current item.
    photo_->setCurrentIndex(selected ? photo_->findData(*selected) : -1);
}
