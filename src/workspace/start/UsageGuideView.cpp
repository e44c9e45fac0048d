/*
 * Builds the read-only usage guide as a scrolling column of FormSection blocks whose texts come
 * from three-language strings. The helpers in the anonymous namespace make labels, padded rows,
 * symbol-and-text rows and sections, and buildPage puts them together into a new widget on every
 * call. The constructor sets up only the scroll area and the language watch. rebuild, run through
 * that watch, builds a fresh page and hands it to the scroll area, so every text reflects the
 * language current when the page was built.
 */
#include "workspace/start/UsageGuideView.h"

#include "document/AppLanguage.h"
#include "ui/controls/FormSection.h"
#include "ui/controls/SymbolView.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using Typography::TextStyle;

// The creator's accounts, shown as plain text.
const char* const xiaohongshuAccount = "塔维洛相框";
const char* const instagramHandle = "@tavelo.frames";

// Every call passes the Chinese, English and French wording in that fixed order; AppLanguage::text
// receives them unchanged, so swapping two arguments puts the wrong language into the page.
QString tr3(const char* zh, const char* en, const char* fr)
{
    return AppLanguage::text(zh, en, fr);
}

// Each text label wraps, can be selected with the mouse and takes its colour through
// Theme::bindForeground. A null parent is allowed, and the label is reparented once a layout adds
// it.
QLabel* label(const QString& text, TextStyle style, Theme::Color color, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setFont(Typography::font(style));
    l->setWordWrap(true);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Theme::bindForeground(l, color);
    return l;
}

// The row starts without a parent and gets 14 px side margins and 9 px top and bottom margins
// around the single content widget.
QWidget* padded(QWidget* content)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 9, 14, 9);
    layout->addWidget(content);
    return row;
}

// A symbol 24 px wide, top-aligned with the title, beside title and text.
QWidget* guide(const QString& symbol, const QString& title, const QString& text)
{
    // Guide rows use 11 px vertical margins, two more than padded rows, and 12 px between the
    // symbol and the texts.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(14, 11, 14, 11);
    layout->setSpacing(12);
    // Stretch 0 with top alignment keeps the symbol level with the title when the text below wraps
    // onto several lines.
    layout->addWidget(new SymbolView(symbol, 22, Theme::inkSecondary, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(label(title, TextStyle::headline, Theme::ink, row));
    texts->addWidget(label(text, TextStyle::subheadline, Theme::inkSecondary, row));
    // Stretch 1 gives the text column all the spare width, so wrapping happens there and not
    // around the symbol.
    layout->addLayout(texts, 1);
    return row;
}

QWidget* plain(const QString& text)
{
    return padded(label(text, TextStyle::body, Theme::ink, nullptr));
}

// The value keeps word wrap off so it stays on one line. The name goes onto the label that
// addLabeledRow returns.
void addValueRow(FormSection* section, const QString& name, const QString& value)
{
    QLabel* valueLabel = label(value, TextStyle::body, Theme::inkSecondary, nullptr);
    valueLabel->setWordWrap(false);
    section->addLabeledRow(valueLabel)->setText(name);
}

// The new section is appended to the page's layout, so sections appear in the order they are
// created. The page needs a layout before this is called, and buildPage sets one first.
FormSection* section(QWidget* page, const QString& header)
{
    auto* s = new FormSection(page);
    s->setHeader(header);
    page->layout()->addWidget(s);
    return s;
}

// A new parentless page is returned on every call. It gets a parent only when the scroll area
// takes it in rebuild.
QWidget* buildPage()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(20, 16, 20, 24);
    layout->setSpacing(22);

    FormSection* start = section(page, tr3("开始", "Getting started", "Pour commencer"));
    start->addRow(guide(QStringLiteral("photo.badge.plus"), tr3("选择照片", "Choose photos", "Choisir des photos"),
                        tr3("一次最多导入 50 张。", "Import up to 50 photos.", "Importez jusqu’à 50 photos.")));
    start->addRow(guide(QStringLiteral("square.grid.2x2"), tr3("选择模板", "Choose a template", "Choisir un modèle"),
                        tr3("模板决定基本构图，再到“调整”中细改。",
                            "Start with a composition, then refine it in Adjust.",
                            "Partez d’une composition, puis affinez-la dans Ajuster.")));
    start->addRow(guide(QStringLiteral("slider.horizontal.3"), tr3("调整画面", "Adjust the frame", "Régler le cadre"),
                        tr3("修改画布、背景、留白、位置以及文字与 Logo。",
                            "Edit the canvas, background, whitespace, placement, text, and logo.",
                            "Modifiez le format, le fond, les marges, la position, le texte et le logo.")));
    start->addRow(guide(QStringLiteral("square.and.arrow.up"), tr3("导出", "Export", "Exporter"),
                        tr3("可按短边 1080 px、长边 4096 px 或原图尺寸导出 JPEG 或 PNG。",
                            "Export as JPEG or PNG at 1080 px on the short edge, 4096 px on the long edge, "
                            "or the photo’s own size.",
                            "Exportez en JPEG ou PNG à 1080 px côté court, 4096 px côté long "
                            "ou à la taille d’origine.")));

    FormSection* gestures = section(page, tr3("几个小技巧", "Helpful gestures", "Gestes utiles"));
    // A mouse, a trackpad and a keyboard: the gestures a desktop has.
    gestures->addRow(plain(tr3("在画面上拖动照片改变位置，在触控板上双指捏合或按住 Ctrl 滚动鼠标滚轮来缩放。",
                               "Drag a photo on the canvas to move it; pinch on a trackpad or hold Ctrl and scroll "
                               "to resize.",
                               "Faites glisser la photo pour la déplacer ; pincez sur le pavé tactile ou maintenez "
                               "Ctrl en faisant défiler pour la redimensionner.")));
    gestures->addRow(plain(tr3("双击画面上的文字，直接进入对应文字编辑。", "Double-click visible text to open its editor.",
                               "Double-cliquez sur un texte visible pour le modifier.")));
    gestures->addRow(plain(tr3("“应用到全部”会复制当前样式，同时保留每张照片自己的相机信息。",
                               "Apply to All copies the current style while keeping each photo's camera information.",
                               "Appliquer à tout copie le style actuel en gardant les infos de prise de vue de "
                               "chaque photo.")));

    FormSection* styles = section(page, tr3("我的风格", "My style", "Mon style"));
    styles->addRow(plain(tr3("点击风格卡片上的删除按钮可将其删除。", "Click a style card’s delete button to delete it.",
                             "Cliquez sur le bouton de suppression d’une carte pour la supprimer.")));

    FormSection* creator = section(page, tr3("作者", "Creator", "Créateur"));
    addValueRow(creator, tr3("小红书", "Xiaohongshu", "Xiaohongshu"), QString::fromUtf8(xiaohongshuAccount));
    addValueRow(creator, QStringLiteral("Instagram"), QString::fromUtf8(instagramHandle));

    // The privacy note sits in a section with an empty header, set in the smaller footnote style.
    FormSection* privacy = section(page, QString());
    privacy->addRow(padded(label(tr3("照片只在设备本机处理，不会上传服务器。",
                                     "Photos are processed only on this device and are never uploaded.",
                                     "Les photos sont traitées uniquement sur cet appareil et ne sont jamais envoyées."),
                                 TextStyle::footnote, Theme::inkSecondary, nullptr)));
    // The stretch pushes all sections to the top when the page is shorter than the viewport.
    layout->addStretch(1);
    return page;
}

} // namespace

// The scroll area fills the whole widget with zero margins. The page itself is added later, in
// rebuild.
UsageGuideView::UsageGuideView(QWidget* parent)
    : QWidget(parent)
    , scroll_(new QScrollArea(this))
{
    setObjectName(QStringLiteral("usage-guide"));
    // A resizable widget follows the viewport's width. With the horizontal bar turned off, long
    // lines wrap instead of scrolling sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    // Every text is read through tr3 only when buildPage runs, so the whole page is rebuilt on
    // each language change.
    LanguageObserver::watch(this, [this] { rebuild(); });
}

// This is computed on every call, so a caller that reads it after a language change gets the new
// wording.
QString UsageGuideView::title()
{
    return tr3("软件使用说明", "How to use Tavelo", "Utiliser Tavelo");
}

void UsageGuideView::rebuild()
{
    QWidget* page = buildPage();
    page->setAutoFillBackground(false);
    // QScrollArea::setWidget takes ownership of the new page and deletes the one it held before.
    scroll_->setWidget(page); // deletes the previous page
    // Filling is turned off on both the page and the viewport so the surrounding background shows
    // through.
    scroll_->viewport()->setAutoFillBackground(false);
}
