/*
 * Edits a film strip's edge print: the film stock, the top edge text, whether frame numbers show
 * and the number they start from. Each widget edit reads the state's FilmEdge, changes one field
 * and writes it back with setFilmEdge(). The state's changed signal runs refresh(), which copies
 * the edge back into the widgets with their signals blocked so the write does not loop back.
 * retranslate() sets the texts and the spin box's prefix and suffix, then refreshes.
 */
#include "collage/studio/CollageFilmEdgeControls.h"

#include "collage/studio/CollageStudioState.h"
#include "core/FilmStockCatalog.h"
#include "document/AppLanguage.h"
#include "ui/controls/OneLineValidator.h"
#include "ui/controls/TaveloToggle.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

// Upper bound of the start number spin box; the lower bound is 0.
constexpr int maxStartNumber = 36;

// The stocks under a heading per brand, as the film panel lists them.
void fillStocks(QComboBox& box)
{
    // The model is parented to the combo box, which therefore owns it.
    auto* model = new QStandardItemModel(&box);
    for (const QString& brand : FilmStockCatalog::brands()) {
        auto* heading = new QStandardItem(brand);
        // Brand headings carry no flags, so they cannot be chosen; their UserRole data stays
        // empty.
        heading->setFlags(Qt::NoItemFlags);
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        model->appendRow(heading);
        for (const FilmStock& stock : FilmStockCatalog::available()) {
            if (stock.brand != brand)
                continue;
            // The two-space indent is for display only; the stock's real name goes in UserRole,
            // which is what lookups and edits use.
            auto* item = new QStandardItem(QStringLiteral("  ") + stock.name);
            item->setData(stock.name, Qt::UserRole);
            model->appendRow(item);
        }
    }
    box.setModel(model);
}

} // namespace

CollageFilmEdgeControls::CollageFilmEdgeControls(CollageStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), stockLabel_(new QLabel(this)), stock_(new QComboBox(this)),
      topText_(new QLineEdit(this)), numbers_(new TaveloToggle(this)), numbersLabel_(new QLabel(this)),
      start_(new QSpinBox(this))
{
    setObjectName(QStringLiteral("collage-film-edge"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(8);
    const QFont footnote = Typography::font(Typography::TextStyle::footnote);

    auto* stockRow = new QHBoxLayout;
    stockLabel_->setFont(footnote);
    stockRow->addWidget(stockLabel_);
    stockRow->addStretch(1);
    stock_->setObjectName(QStringLiteral("collage-film-stock"));
    fillStocks(*stock_);
    stock_->setFont(footnote);
    stockRow->addWidget(stock_);
    column->addLayout(stockRow);

    topText_->setObjectName(QStringLiteral("collage-film-top"));
    topText_->setValidator(new OneLineValidator(topText_)); // printed on the film's one edge line
    topText_->setFont(footnote);
    column->addWidget(topText_);

    auto* numbersRow = new QHBoxLayout;
    numbersRow->setSpacing(12);
    numbers_->setObjectName(QStringLiteral("collage-film-numbers"));
    numbersLabel_->setFont(footnote);
    numbersRow->addWidget(numbersLabel_);
    numbersRow->addWidget(numbers_);
    numbersRow->addStretch(1);
    start_->setObjectName(QStringLiteral("collage-film-start"));
    start_->setRange(0, maxStartNumber);
    start_->setFont(footnote);
    numbersRow->addWidget(start_);
    column->addLayout(numbersRow);
    column->addStretch(1);

    // activated fires only on user choice, so the programmatic setCurrentIndex() in refresh() does
    // not write back.
    connect(stock_, &QComboBox::activated, this, [this](int index) {
        const QString name = stock_->itemData(index, Qt::UserRole).toString();
        // A heading has no UserRole name, so picking one changes nothing.
        if (name.isEmpty())
            return;
        // Reading the whole edge and changing one field keeps the other fields as they are.
        FilmEdge edge = state_.filmEdge();
        edge.stock = name;
        state_.setFilmEdge(edge);
    });
    // textEdited, unlike textChanged, ignores the setText() in refresh(), so typing is the only
    // way to write the top text.
    connect(topText_, &QLineEdit::textEdited, this, [this](const QString& text) {
        FilmEdge edge = state_.filmEdge();
        edge.topText = text;
        state_.setFilmEdge(edge);
    });
    connect(numbers_, &QAbstractButton::toggled, this, [this](bool on) {
        FilmEdge edge = state_.filmEdge();
        edge.showsNumbers = on;
        state_.setFilmEdge(edge);
    });
    connect(start_, &QSpinBox::valueChanged, this, [this](int value) {
        FilmEdge edge = state_.filmEdge();
        edge.startNumber = value;
        state_.setFilmEdge(edge);
    });
    connect(&state_, &CollageStudioState::changed, this, &CollageFilmEdgeControls::refresh);
    LanguageObserver::watch(this, [this] { retranslate(); });
}

void CollageFilmEdgeControls::retranslate()
{
    stockLabel_->setText(AppLanguage::text("胶卷", "Film stock", "Pellicule"));
    stock_->setAccessibleName(stockLabel_->text());
    topText_->setPlaceholderText(
        AppLanguage::text("上边文字（留空用胶卷名）", "Top edge (blank uses the stock)", "Bord haut (vide = pellicule)"));
    numbersLabel_->setText(AppLanguage::text("帧号", "Frame numbers", "Numéros"));
    numbers_->setAccessibleName(numbersLabel_->text());
    // "From N": the number sits between the language's own words.
    const QString from = AppLanguage::text("从 %1 开始", "From %1", "Dès %1");
    // The template is split at "%1": "From %1" gives the prefix "From " and an empty suffix, while
    // "从 %1 开始" gives "从 " and " 开始".
    const qsizetype at = from.indexOf(QStringLiteral("%1"));
    start_->setPrefix(from.left(at));
    start_->setSuffix(from.mid(at + 2));
    refresh();
}

void CollageFilmEdgeControls::refresh()
{
    const FilmEdge& edge = state_.filmEdge();
    // toggled and valueChanged would otherwise fire on the setters below and write the state back
    // from inside its own change.
    const QSignalBlocker b1(stock_), b2(topText_), b3(numbers_), b4(start_);
    // An unknown stock makes findData() return −1, which leaves the box with no selection.
    stock_->setCurrentIndex(stock_->findData(edge.stock, Qt::UserRole));
    // Setting identical text would reset the cursor while the user types, so it is only set when
    // it differs.
    if (topText_->text() != edge.topText)
        topText_->setText(edge.topText);
    numbers_->setChecked(edge.showsNumbers);
    start_->setValue(edge.startNumber);
    // The start number is editable only while numbers are shown.
    start_->setEnabled(edge.showsNumbers);
}
