/*
 * Builds the inspector card for one text layer, known only by its position in the layers list, and
 * binds every control to that position. The constructor adds the controls common to all layers,
 * plus extras for three positions: the brand picker, the logo import and image removal buttons,
 * and the date format menu with its hint. The code checks the extras' pointers before using them.
 * Edits pass through EditBindings and mostly check that the layer still exists, since a photo can
 * have fewer layers than the section's position. refresh re-reads the settings at construction, on
 * selection and photo changes, and after each retranslate. While the layer is off, it hides
 * everything under the visibility switch.
 */
#include "panels/TextLayerSection.h"

#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "document/LayerLines.h"
#include "panels/CaptureDate.h"
#include "panels/ColourRows.h"
#include "panels/FontChoices.h"
#include "panels/PanelForm.h"
#include "ui/controls/ColourWell.h"
#include "ui/controls/FormSection.h"
#include "ui/controls/GrowingTextField.h"
#include "ui/controls/PaletteRow.h"
#include "ui/controls/PercentSlider.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TaveloToggle.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Symbols.h"
#include "ui/WorkspaceState.h"

#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// These are the positions with extra controls: brand gets the brand picker, watermark the logo
// buttons, and date the format menu.
constexpr int brandLayer = LayerIndex::brand;
constexpr int logoLayer = LayerIndex::watermark;
constexpr int dateLayer = LayerIndex::date;

} // namespace

QString TextLayerSection::layerTitle(int position)
{
    // Titles follow layer positions 0 to 6; any other position gets an empty title.
    switch (position) {
    case 0:
        return AppLanguage::text("品牌标识", "Brand", "Marque");
    case 1:
        return AppLanguage::text("相机型号", "Camera model", "Appareil");
    case 2:
        return AppLanguage::text("拍摄参数", "Camera settings", "Réglages de prise de vue");
    case 3:
        return AppLanguage::text("自定义 Logo / 水印", "Custom Logo / watermark", "Logo / filigrane personnel");
    case 4:
        return AppLanguage::text("标题 / 题字", "Title", "Titre");
    case 5:
        return AppLanguage::text("说明 / 落款", "Caption", "Légende");
    case 6:
        return AppLanguage::text("拍摄日期", "Capture date", "Date de prise de vue");
    }
    return {};
}

const QStringList& TextLayerSection::brands()
{
    // The names appear in the brand picker in this order, after its first row; a layer text equal
    // to one of them, case included, selects that row.
    static const QStringList list{
        QStringLiteral("Leica"),   QStringLiteral("Canon"),      QStringLiteral("Nikon"), QStringLiteral("SONY"),
        QStringLiteral("FUJIFILM"), QStringLiteral("Hasselblad"), QStringLiteral("RICOH"), QStringLiteral("OLYMPUS"),
        QStringLiteral("Panasonic"), QStringLiteral("PENTAX"),    QStringLiteral("DJI"),   QStringLiteral("Apple")};
    return list;
}

void TextLayerSection::formatDate(EditBindings& bindings, const QString& pattern)
{
    const FrameSettings s = bindings.settings();
    // Nothing happens when the settings have no date layer.
    if (s.layers.size() <= dateLayer)
        return;
    // The layer's text is read together with the current year; a text CaptureDate cannot read
    // gives no date.
    const std::optional<QDate> date = CaptureDate::read(s.layers[dateLayer].text, QDate::currentDate().year());
    if (!date) {
        // An unreadable date leaves the text unchanged and shows this message instead.
        bindings.model().setMessage(AppLanguage::text("请先填写有效日期，例如 2026.09.22。",
                                                      "Enter a valid date, such as 2026.09.22.",
                                                      "Saisissez une date valide, par exemple 2026.09.22."));
        return;
    }
    // The date is rewritten in the chosen pattern as one edit of the date layer.
    bindings.edit([&](FrameSettings& c) { c.layers[dateLayer].text = CaptureDate::write(*date, pattern); });
}

TextLayerSection::TextLayerSection(EditBindings& bindings, int layer, QWidget* parent)
    : QWidget(parent)
    , bindings_(bindings)
    , layer_(layer)
    , section_(new FormSection(this))
    , visible_(new TaveloToggle)
    , text_(new GrowingTextField)
    , font_(PanelForm::picker(QStringLiteral("layer-font-%1").arg(layer), fontChoiceTags()))
    , orientation_(PanelForm::picker(QStringLiteral("layer-orientation-%1").arg(layer), {0.0, 90.0}))
    , color_(nullptr)
    , center_(PanelForm::rowButton(QStringLiteral("layer-center-%1").arg(layer)))
{
    // Object names carry the layer position; InformationControls finds this section's text field
    // by its layer-text name.
    setObjectName(QStringLiteral("layer-section-%1").arg(layer));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(section_);

    visible_->setObjectName(QStringLiteral("layer-visible-%1").arg(layer));
    visibleLabel_ = section_->addLabeledRow(visible_);
    // The bounds check keeps the switch of a missing layer from indexing past the list.
    connect(visible_, &QAbstractButton::toggled, this, [this](bool on) {
        if (layer_ < bindings_.settings().layers.size())
            bindings_.edit([&](FrameSettings& s) { s.layers[layer_].visible = on; });
        refresh(); // a layer the settings lack stays off
    });

    // Row order is the switch, then the logo import button and note, the brand picker, the image
    // removal button, the text field, the date format button and hint, then font, orientation,
    // palette, size, colour and centring.
    if (layer_ == logoLayer) {
        importLogo_ = PanelForm::rowButton(QStringLiteral("import-personal-logo"), QStringLiteral("photo.badge.plus"));
        section_->addRow(importLogo_);
        logoNote_ = PanelForm::note(QStringLiteral("layer-logo-note"));
        section_->addRow(PanelForm::row(logoNote_));
        connect(importLogo_, &QAbstractButton::clicked, this, [this] {
            // The import mode is set to logo before the file picker is requested.
            bindings_.state().setImportMode(ImportMode::logo);
            bindings_.state().setFilePicker(true);
        });
    }
    if (layer_ == brandLayer) {
        brand_ = PanelForm::picker(QStringLiteral("layer-brand"), {});
        brandLabel_ = section_->addLabeledRow(brand_);
        // Rows carry brand names as data; row 0 carries the current text, so choosing it writes
        // the text back unchanged.
        connect(brand_, &QComboBox::activated, this, [this](int index) {
            bindings_.set(layer_, Fields::text, brand_->itemData(index).toString());
        });
    }
    if (layer_ == logoLayer) {
        removeImage_ = PanelForm::rowButton(QStringLiteral("layer-remove-image"));
        section_->addRow(removeImage_);
        // Its own undo step, and a preview reload so the canvas shows the text at once.
        connect(removeImage_, &QAbstractButton::clicked, this, [this] {
            bindings_.edit([this](FrameSettings& s) { s.layers[layer_].imageFile.reset(); });
            bindings_.model().loadPreview();
        });
    }

    text_->setObjectName(QStringLiteral("layer-text-%1").arg(layer));
    // Whether the field takes line breaks depends on the layer position, as LayerLines decides.
    text_->setOneLine(LayerLines::isOneLine(layer));
    section_->addRow(PanelForm::row(text_));
    connect(text_, &GrowingTextField::textEdited, this,
            [this](const QString& text) { bindings_.set(layer_, Fields::text, text); });
    // Submitting the field asks the model to schedule a save, passing false.
    connect(text_, &GrowingTextField::submitted, this, [this] { bindings_.model().scheduleSave(false); });
    // The focused layer is reported by its ID, and cleared when focus leaves or the position no
    // longer exists in the settings.
    connect(text_, &GrowingTextField::focusChanged, this, [this](bool focused) {
        const FrameSettings s = bindings_.settings();
        const bool known = layer_ < s.layers.size();
        bindings_.state().setFocusedLayer(focused && known ? std::optional<QString>(s.layers[layer_].id)
                                                           : std::nullopt);
    });

    if (layer_ == dateLayer) {
        dateFormat_ = PanelForm::rowButton(QStringLiteral("layer-date-format"));
        dateFormat_->setTrailingSymbol(QStringLiteral("chevron.right"));
        dateMenu_ = new QMenu(dateFormat_);
        dateMenu_->setObjectName(QStringLiteral("layer-date-menu"));
        // There is one menu entry per pattern, titled with the pattern itself, and each entry
        // reformats the date held in the layer's text.
        for (const QString& pattern : CaptureDate::patterns())
            dateMenu_->addAction(pattern, this, [this, pattern] { formatDate(bindings_, pattern); });
        connect(dateFormat_, &QAbstractButton::clicked, this,
                [this] { dateMenu_->popup(dateFormat_->mapToGlobal(QPoint(14, dateFormat_->height()))); });
        section_->addRow(dateFormat_);
        dateHint_ = PanelForm::note(QStringLiteral("layer-date-hint"));
        section_->addRow(PanelForm::row(dateHint_));
    }

    fontLabel_ = section_->addLabeledRow(font_);
    connect(font_, &QComboBox::activated, this,
            [this](int index) { bindings_.setFontStyle(layer_, font_->itemData(index).toString()); });
    orientationLabel_ = section_->addLabeledRow(orientation_);
    connect(orientation_, &QComboBox::activated, this, [this](int index) {
        // Row data is 0 or 90 degrees; an unset rotation counts as 0, so choosing Horizontal on an
        // unrotated layer makes no edit.
        const double degrees = orientation_->itemData(index).toDouble();
        const FrameSettings s = bindings_.settings();
        if (layer_ < s.layers.size() && s.layers[layer_].rotation.value_or(0) != degrees)
            bindings_.edit([&](FrameSettings& c) { c.layers[layer_].rotation = degrees; });
    });
    palette_ = new PaletteRow(bindings_.model(), [this](const Ink& ink) {
        // Palette swatches recolour this layer through apply, and nothing happens when the
        // position is past the list.
        bindings_.apply([&](FrameSettings& s) {
            if (layer_ < s.layers.size())
                s.layers[layer_].ink = ink;
        });
    });
    palette_->setObjectName(QStringLiteral("layer-palette-%1").arg(layer));
    section_->addRow(palette_);
    // The setter captures the position by value rather than this; text size runs from 0.012 to
    // 0.08, and the value text is hidden.
    size_ = PanelForm::slider(bindings_, QStringLiteral("layer-size-%1").arg(layer), 0.012, 0.08,
                              [layer](FrameSettings& s, double v) {
                                  if (layer < s.layers.size())
                                      s.layers[layer].size = v;
                              });
    size_->setValueTextVisible(false);
    section_->addRow(size_);
    // The colour well reads and writes this layer's ink through layerInk.
    color_ = ColourRows::add(section_, bindings_, EditBindings::layerInk(layer),
                             QStringLiteral("layer-color-%1").arg(layer), &colorLabel_);
    section_->addRow(center_);
    connect(center_, &QAbstractButton::clicked, this, [this] {
        // Centring sets the layer's x to 0.5 as one edit.
        if (layer_ < bindings_.settings().layers.size())
            bindings_.edit([this](FrameSettings& s) { s.layers[layer_].x = 0.5; });
    });

    LanguageObserver::watch(this, [this] { retranslate(); });
    PanelForm::watch(this, bindings_.model(), [this] { refresh(); });
}

void TextLayerSection::retranslate()
{
    visibleLabel_->setText(layerTitle(layer_));
    // Each group of extras exists only for its own position, so it is translated only when its
    // pointer is set.
    if (importLogo_) {
        importLogo_->setText(AppLanguage::text("从文件导入 Logo", "Import logo from a file",
                                               "Importer un logo depuis un fichier"));
        logoNote_->setText(AppLanguage::text(
            "支持 PNG、JPEG 和透明背景的 Logo 文件；导入后可以调整大小和位置。",
            "Supports PNG, JPEG, and transparent logo files. Resize and position the logo after import.",
            "PNG, JPEG et fichiers de logo transparents. Ajustez taille et position après l’import."));
        removeImage_->setText(AppLanguage::text("移除图片，改用文字", "Remove image and use text",
                                                "Retirer l’image et utiliser du texte"));
    }
    if (brandLabel_)
        brandLabel_->setText(AppLanguage::text("品牌", "Brand", "Marque"));
    text_->setPlaceholderText(layer_ == dateLayer ? AppLanguage::text("填写拍摄日期", "Enter capture date",
                                                                      "Saisir la date de prise de vue")
                                                  : AppLanguage::text("文字", "Text", "Texte"));
    if (dateFormat_) {
        dateFormat_->setText(AppLanguage::text("日期格式", "Date format", "Format de date"));
        dateHint_->setText(AppLanguage::text("照片没有拍摄日期，请手动填写。",
                                             "No capture date found. Enter one manually.",
                                             "Aucune date de prise de vue. Saisissez-la manuellement."));
    }
    fontLabel_->setText(AppLanguage::text("字体", "Font", "Police"));
    PanelForm::retitle(font_, fontChoiceTitles());
    orientationLabel_->setText(AppLanguage::text("方向", "Orientation", "Orientation"));
    PanelForm::retitle(orientation_, {AppLanguage::text("横向", "Horizontal", "Horizontale"),
                                      AppLanguage::text("竖向", "Vertical", "Verticale")});
    size_->setTitle(AppLanguage::text("文字大小", "Text size", "Taille du texte"));
    colorLabel_->setText(AppLanguage::text("文字颜色", "Text color", "Couleur du texte"));
    color_->setTitle(colorLabel_->text());
    center_->setText(AppLanguage::text("水平居中", "Center horizontally", "Centrer horizontalement"));
    // refresh runs again because the brand picker's first row gets its translated title there.
    refresh();
}

void TextLayerSection::refresh()
{
    const FrameSettings s = bindings_.settings();
    const bool known = layer_ < s.layers.size();
    // A missing layer is shown as a default TextLayer with its switch off.
    const TextLayer layer = known ? s.layers[layer_] : TextLayer{};
    const bool shown = known && layer.visible;
    {
        const QSignalBlocker blocker(visible_);
        visible_->setChecked(shown);
    }
    // Everything under the switch is there only while the layer is shown.
    QList<QWidget*> detail{text_, font_, orientation_, palette_, size_, color_, center_};
    // The brand picker joins the hidden rows only at the brand position, and it is refilled first
    // so its current row matches the text.
    if (brand_) {
        detail << brand_;
        refreshBrands(layer.text);
    }
    for (QWidget* control : detail)
        PanelForm::setRowVisible(control, shown);
    // The removal button needs an image as well as a shown layer.
    if (removeImage_)
        removeImage_->setVisible(shown && layer.imageFile.has_value());
    // With text present the format button is shown, and with none the hint asks for a date
    // instead, so the two never show together.
    if (dateFormat_) {
        dateFormat_->setVisible(shown && !layer.text.isEmpty());
        PanelForm::setRowVisible(dateHint_, shown && layer.text.isEmpty());
    }
    text_->setText(layer.text);
    PanelForm::show(font_, bindings_.fontStyle(layer_));
    // An unset rotation shows as 0; a value other than 0 or 90 matches no row and leaves the
    // picker blank.
    PanelForm::show(orientation_, layer.rotation.value_or(0.0));
    size_->setValue(layer.size);
    ColourRows::refresh(color_, bindings_, EditBindings::layerInk(layer_));
}

void TextLayerSection::refreshBrands(const QString& text)
{
    // The picker's signals stay blocked while its rows are filled and selected.
    const QSignalBlocker blocker(brand_);
    // Rows are filled on the first call only: a blank row 0, then one row per brand with a camera
    // icon drawn at the widget's device pixel ratio at that time.
    if (brand_->count() == 0) {
        brand_->addItem(QString());
        const QIcon camera(Symbols::pixmap(QStringLiteral("camera"), 16, Theme::color(Theme::inkSecondary),
                                           devicePixelRatioF()));
        for (const QString& name : brands())
            brand_->addItem(camera, name, name);
    }
    // The first row stands for the text as it is: a caption read from the
    // photo, a typed text or nothing.
    brand_->setItemText(0, AppLanguage::text("自动 / 自定义文字", "Auto / custom text", "Auto / texte personnalisé"));
    brand_->setItemData(0, text);
    // indexOf is case-sensitive and gives -1 for any text that is not a listed brand.
    const int listed = static_cast<int>(brands().indexOf(text));
    // For example, the text Nikon is brands entry 2, so row 3 becomes current, while nikon or any
    // other text selects row 0.
    brand_->setCurrentIndex(listed >= 0 ? listed + 1 : 0);
}
