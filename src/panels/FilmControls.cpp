/*
 * Builds the film panel and binds each of its controls to the selected photo's film options.
 * Family and format changes go through setFilmFormat, which rewrites several settings fields at
 * once in one plain undo step. Every other control writes a single film field through
 * EditBindings, coalesced per field. refresh re-reads the settings on each model change and sets
 * the controls with their signals blocked or through signals that ignore programmatic changes, so
 * it never feeds back into an edit. retranslate ends with refresh because the frame-number label
 * text is built there.
 */
#include "panels/FilmControls.h"

#include "core/FilmStockCatalog.h"
#include "document/AppLanguage.h"
#include "panels/PanelForm.h"
#include "ui/controls/FormSection.h"
#include "ui/controls/SegmentedPicker.h"
#include "ui/controls/TaveloToggle.h"
#include "ui/LanguageObserver.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Tags of the two family segments; also compared against to find the family in force.
const QString family35 = QStringLiteral("35");
const QString family120 = QStringLiteral("120");

// Goes by effectiveFormat rather than by the stored format field.
bool is35(const FilmOptions& film)
{
    return film.effectiveFormat() == FilmFormat::mm35;
}

// Item data for the 120 picker: every FilmFormat except mm35, in allCases order. The fixed titles
// set in the constructor follow this same order.
QVariantList mediumFormats()
{
    QVariantList values;
    for (FilmFormat format : allCases<FilmFormat>())
        if (format != FilmFormat::mm35)
            values << rawValue(format);
    return values;
}

// Blocks the toggle's signals, so setting it from refresh emits no toggled and writes nothing
// back.
void setChecked(TaveloToggle* toggle, bool on)
{
    const QSignalBlocker blocker(toggle);
    toggle->setChecked(on);
}

} // namespace

// Highest frame number the format allows; it caps both the stored number and the spin box range.
int FilmControls::lastFrame(FilmFormat format)
{
    return spec(format).maxFrameNumber;
}

// A frame number above the new format's last frame is lowered to that last frame. The canvas
// preset is reset to original and the scale to 1.0, whatever they were before.
FrameSettings FilmControls::withFormat(FrameSettings settings, FilmFormat format)
{
    FilmOptions film = settings.filmOrDefault();
    film.format = format; // stored explicitly, 35 mm included
    film.number = std::min(film.number, lastFrame(format));
    settings.film = film;
    settings.preset = CanvasPreset::original;
    settings.scale = 1.0;
    return settings;
}

FilmControls::FilmControls(EditBindings& bindings, QWidget* parent)
    : QWidget(parent)
    , bindings_(bindings)
    , section_(new FormSection(this))
    , family_(new SegmentedPicker)
    , format_(PanelForm::picker(QStringLiteral("film-format"), mediumFormats()))
    , croppingNote_(PanelForm::note(QStringLiteral("film-cropping-note")))
    , stock_(PanelForm::picker(QStringLiteral("film-stock"), {}))
    , stockName_(PanelForm::field(QStringLiteral("film-stock-name")))
    , topLabel_(PanelForm::field(QStringLiteral("film-top-label")))
    , bottomLabel_(PanelForm::field(QStringLiteral("film-bottom-label")))
    , perforations_(new TaveloToggle)
    , light_(new TaveloToggle)
    , showsNumber_(new TaveloToggle)
    , number_(new QSpinBox)
    , labelsNote_(PanelForm::note(QStringLiteral("film-labels-note")))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section_);

    family_->setObjectName(QStringLiteral("film-family"));
    family_->setSegments({family35, family120}, {QStringLiteral("35 mm"), QStringLiteral("120")});
    familyLabel_ = section_->addLabeledRow(family_);
    formatLabel_ = section_->addLabeledRow(format_);
    // The titles are fixed rather than translated, so retranslate leaves them as they are.
    PanelForm::retitle(format_, {QStringLiteral("6×4.5"), QStringLiteral("6×6"), QStringLiteral("6×7"),
                                 QStringLiteral("6×9")});
    section_->addRow(PanelForm::row(croppingNote_));

    // One heading per brand (not selectable), then its stocks.
    auto* rows = qobject_cast<QStandardItemModel*>(stock_->model());
    // Each heading row has no flags, so it cannot be selected. It also carries no item data, and
    // refreshStocks relies on that when matching.
    for (const QString& brand : FilmStockCatalog::brands()) {
        auto* heading = new QStandardItem(brand);
        heading->setFlags(Qt::NoItemFlags);
        QFont bold = stock_->font();
        bold.setBold(true);
        heading->setFont(bold);
        rows->appendRow(heading);
        // The available list is scanned once per brand, so stocks are grouped under their heading.
        // A stock whose brand is not among brands() is not listed.
        for (const FilmStock& stock : FilmStockCatalog::available())
            if (stock.brand == brand)
                stock_->addItem(stock.name, stock.name);
    }
    // Number of catalogue rows, headings included; any row past this count is the custom row that
    // refreshStocks adds.
    catalogueRows_ = stock_->count();
    stock_->setMaxVisibleItems(18);
    stockLabel_ = section_->addLabeledRow(stock_);
    section_->addRow(PanelForm::row(stockName_));
    section_->addRow(PanelForm::row(topLabel_));
    section_->addRow(PanelForm::row(bottomLabel_));
    perforations_->setObjectName(QStringLiteral("film-perforations"));
    perforationsLabel_ = section_->addLabeledRow(perforations_);
    light_->setObjectName(QStringLiteral("film-light"));
    lightLabel_ = section_->addLabeledRow(light_);
    showsNumber_->setObjectName(QStringLiteral("film-shows-number"));
    showsNumberLabel_ = section_->addLabeledRow(showsNumber_);
    number_->setObjectName(QStringLiteral("film-number"));
    PanelForm::guardWheel(number_);
    numberLabel_ = section_->addLabeledRow(number_);
    numberLabel_->setObjectName(QStringLiteral("film-number-label"));
    section_->addRow(PanelForm::row(labelsNote_));

    // A click on the segment already in force returns early, so it does not reset the format, the
    // preset and the scale. Switching to 120 starts at medium66.
    connect(family_, &SegmentedPicker::activated, this, [this](const QString& family) {
        if (family == (is35(bindings_.film()) ? family35 : family120))
            return; // the family in force: nothing to change
        setFilmFormat(family == family35 ? FilmFormat::mm35 : FilmFormat::medium66);
    });
    // Item data that names no format is ignored.
    connect(format_, &QComboBox::activated, this, [this](int index) {
        if (const auto format = fromRawValue<FilmFormat>(format_->itemData(index).toString()))
            setFilmFormat(*format);
    });
    // Each pick goes through setFilmStock, which is always its own undo step and also clears the
    // top label.
    connect(stock_, &QComboBox::activated, this,
            [this](int index) { bindings_.setFilmStock(stock_->itemData(index).toString()); });
    // textEdited fires only on typing, not when refresh sets the text. Each keystroke is a
    // coalesced set, so quickly typing a name makes one undo step.
    connect(stockName_, &QLineEdit::textEdited, this,
            [this](const QString& text) { bindings_.set(Fields::stock, text); });
    // An emptied field stores an absent label.
    connect(topLabel_, &QLineEdit::textEdited, this,
            [this](const QString& text) { bindings_.setText(Fields::topLabel, text); });
    connect(bottomLabel_, &QLineEdit::textEdited, this,
            [this](const QString& text) { bindings_.setText(Fields::bottomLabel, text); });
    connect(perforations_, &QAbstractButton::toggled, this,
            [this](bool on) { bindings_.set(Fields::perforations, on); });
    connect(light_, &QAbstractButton::toggled, this, [this](bool on) { bindings_.set(Fields::light, on); });
    connect(showsNumber_, &QAbstractButton::toggled, this,
            [this](bool on) { bindings_.set(Fields::showsNumber, on); });
    // valueChanged also fires on programmatic changes, so refresh blocks the box's signals before
    // it changes the range or the value.
    connect(number_, &QSpinBox::valueChanged, this, [this](int n) { bindings_.set(Fields::number, n); });

    LanguageObserver::watch(this, [this] { retranslate(); });
    PanelForm::watch(this, bindings_.model(), [this] { refresh(); });
}

void FilmControls::retranslate()
{
    section_->setHeader(AppLanguage::text("胶片", "Film", "Film"));
    familyLabel_->setText(AppLanguage::text("胶片类型", "Film type", "Type de film"));
    formatLabel_->setText(AppLanguage::text("120 画幅", "120 format", "Format 120"));
    croppingNote_->setText(AppLanguage::text(
        "按画幅居中裁切照片，原图不变。", "Photo is center-cropped to the film format; your original is kept.",
        "La photo est recadrée au centre selon le format ; l’original est conservé."));
    stockLabel_->setText(AppLanguage::text("胶卷种类", "Film stock", "Pellicule"));
    stockName_->setPlaceholderText(AppLanguage::text("自定义胶卷名称", "Custom film name", "Nom de pellicule"));
    topLabel_->setPlaceholderText(AppLanguage::text("上边文字（留空自动生成）", "Top text (automatic when empty)",
                                                    "Texte du haut (automatique si vide)"));
    bottomLabel_->setPlaceholderText(AppLanguage::text("下边文字（留空自动生成）", "Bottom text (automatic when empty)",
                                                       "Texte du bas (automatique si vide)"));
    perforationsLabel_->setText(AppLanguage::text("齿孔", "Perforations", "Perforations"));
    lightLabel_->setText(AppLanguage::text("浅色胶片边缘", "Light film edge", "Bord de film clair"));
    showsNumberLabel_->setText(AppLanguage::text("底片编号", "Frame number", "Numéro de vue"));
    labelsNote_->setText(AppLanguage::text(
        "胶卷名称为边框装饰，不改变照片调色。", "Film labels decorate the frame; they do not change photo colors.",
        "Les mentions de pellicule décorent le cadre et ne changent pas les couleurs."));
    // refresh runs here because the frame-number label is translated inside refresh.
    refresh();
}

void FilmControls::refresh()
{
    const FrameSettings s = bindings_.settings();
    const FilmOptions film = s.filmOrDefault();
    family_->setCurrentTag(is35(film) ? family35 : family120);
    // The format row shows only when film options are stored and they are not 35 mm; with no
    // stored options it stays hidden.
    PanelForm::setRowVisible(format_, s.film && !is35(film));
    PanelForm::show(format_, rawValue(film.effectiveFormat()));
    refreshStocks(film);
    PanelForm::show(stockName_, film.stock);
    PanelForm::show(topLabel_, film.topLabel.value_or(QString()));
    PanelForm::show(bottomLabel_, film.bottomLabel.value_or(QString()));
    setChecked(perforations_, film.perforations);
    // Perforations are offered only for 35 mm film.
    PanelForm::setRowVisible(perforations_, is35(film));
    setChecked(light_, film.light);
    setChecked(showsNumber_, film.showsNumber);
    // The spin box row shows only while the frame number is shown.
    PanelForm::setRowVisible(number_, film.showsNumber);
    numberLabel_->setText(AppLanguage::text("编号 ", "Frame ", "Vue ") + QString::number(film.number));
    // setRange may clamp the current value. With signals blocked that clamp writes nothing, and
    // setValue then shows the stored number within the new range.
    const QSignalBlocker blocker(number_);
    number_->setRange(1, lastFrame(film.effectiveFormat()));
    number_->setValue(film.number);
}

void FilmControls::refreshStocks(const FilmOptions& film)
{
    // Blocked so that rebuilding the rows and setting the index emit no index signals.
    const QSignalBlocker blocker(stock_);
    // The extra row stands for a stored text that is not an available stock's name.
    while (stock_->count() > catalogueRows_)
        stock_->removeItem(stock_->count() - 1);
    // A stock text not in FilmOptions::stocks() gets a Custom row whose data is the stored text.
    if (!FilmOptions::stocks().contains(film.stock))
        stock_->addItem(AppLanguage::text("自定义", "Custom", "Personnalisé"), film.stock);
    // Matching skips rows without data, so a brand heading is never chosen. If nothing matches,
    // the index stays -1 and the picker shows no selection.
    const QString shown = bindings_.filmStock();
    int index = -1;
    for (int i = 0; i < stock_->count() && index < 0; ++i)
        if (stock_->itemData(i).isValid() && stock_->itemData(i).toString() == shown)
            index = i;
    stock_->setCurrentIndex(index);
}

void FilmControls::setFilmFormat(FilmFormat format)
{
    // One plain undo step for the whole format change, because withFormat rewrites several fields
    // together.
    bindings_.edit([format](FrameSettings& s) { s = withFormat(s, format); });
}
