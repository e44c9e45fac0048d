/*
 * Builds a captioned row of up to three round buttons from the model's palette, with a busy bar
 * beneath it. The row is rebuilt by refresh whenever the palette, the preview-failure flag or the
 * language changes. Each button keeps its own Ink. A click first calls the model's checkpoint and
 * then passes that Ink to the apply callback given at construction. The busy bar shows only while
 * the palette is empty and the preview has not failed.
 */
#include "ui/controls/PaletteRow.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "ui/controls/Swatch.h"
#include "ui/controls/TaveloButton.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Diameter in pixels of each painted circle. It is also the label's size hint, so the button's
// size is this plus the base class's padding.
constexpr int swatchSide = 32;

// A round swatch over the press style's fill.
class SwatchButton : public TaveloButton {
public:
    // Holds the Ink by value, so painting never reaches back into the model's palette.
    SwatchButton(const Ink& ink, QWidget* parent)
        : TaveloButton(parent)
        , ink_(ink)
    {
        setHorizontalPadding(4);
    }

protected:
    void paintLabel(QPainter& painter, const QRectF& rect) override
    {
        // Centres a swatchSide square on the label area whatever that area's size. For example, a
        // label rect centred at (30, 22) gives a circle from (14, 6) to (46, 38).
        const QRectF circle(rect.center().x() - swatchSide / 2.0, rect.center().y() - swatchSide / 2.0,
                            swatchSide, swatchSide);
        Swatch::paint(painter, circle, ink_.toColor());
    }
    QSize labelSizeHint() const override { return {swatchSide, swatchSide}; }

private:
    Ink ink_;
};

} // namespace

// The order down the column is caption, then the swatch row, then the busy bar. The title text is
// set only in the LanguageObserver callback, which also rebuilds the swatches.
PaletteRow::PaletteRow(EditorModel& model, std::function<void(const Ink&)> apply, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , apply_(std::move(apply))
    , title_(new QLabel(this))
    , busy_(new QProgressBar(this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 8, 14, 8);
    column->setSpacing(10);
    title_->setFont(Typography::font(Typography::TextStyle::caption));
    Theme::bindForeground(title_, Theme::inkSecondary);
    column->addWidget(title_);
    row_ = new QHBoxLayout;
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(16);
    row_->addStretch(1);
    column->addLayout(row_);
    busy_->setObjectName(QStringLiteral("palette-busy"));
    busy_->setRange(0, 0); // indeterminate
    busy_->setTextVisible(false);
    busy_->setMaximumHeight(6);
    column->addWidget(busy_);

    // Both signals rebuild the whole row: the palette decides the buttons, and the failure flag
    // decides the busy bar.
    connect(&model_, &EditorModel::paletteChanged, this, &PaletteRow::refresh);
    connect(&model_, &EditorModel::previewFailedChanged, this, &PaletteRow::refresh);
    LanguageObserver::watch(this, [this] {
        title_->setText(AppLanguage::text("照片主色 · Top 3", "Photo colors · Top 3", "Couleurs de la photo · Top 3"));
        refresh();
    });
}

void PaletteRow::refresh()
{
    // The old buttons are deleted outright, and their click connections with the Inks they
    // captured go with them.
    qDeleteAll(swatches_);
    swatches_.clear();
    const QList<Ink>& palette = model_.palette();
    // Caps the row at three buttons even when the palette holds more. An empty palette leaves only
    // the stretch in the row.
    for (int i = 0; i < palette.size() && i < 3; ++i) {
        auto* swatch = new SwatchButton(palette[i], this);
        swatch->setObjectName(QStringLiteral("palette-swatch-%1").arg(i));
        swatch->setAccessibleName(AppLanguage::text("主色", "Color", "Couleur") + QLatin1Char(' ')
                                  + QString::number(i + 1));
        // The lambda captures a copy of the Ink rather than the index, so a click applies exactly
        // the colour this button shows.
        const Ink ink = palette[i];
        connect(swatch, &QAbstractButton::clicked, this, [this, ink] {
            model_.checkpoint();
            apply_(ink);
        });
        // Inserting at index i puts each button ahead of the stretch added in the constructor,
        // which keeps the buttons packed at the left.
        row_->insertWidget(i, swatch);
        swatches_.append(swatch);
    }
    // No colours are coming from a photo that cannot be read.
    busy_->setVisible(palette.isEmpty() && !model_.previewFailed());
}
