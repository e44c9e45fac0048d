/*
 * Builds the top command bar and keeps its buttons and position readout in step with the model.
 * Buttons only call the model's undo and redo or set flags on the workspace state that other views
 * act on. refresh() runs again on every change to photos, selection, busy flag or undo history. It
 * enables the commands, shows the current photo's name with its place such as "3 / 12", and shows
 * the set commands only for a set of two or more. Labels come from retranslate() whenever the
 * language changes, and the background is repainted on theme changes.
 */
#include "workspace/editor/WorkspaceToolbar.h"

#include "core/Graphemes.h"
#include "document/AppLanguage.h"
#include "document/EditorModel.h"
#include "ui/controls/Hairline.h"
#include "ui/controls/TaveloButton.h"
#include "ui/controls/TextLine.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"
#include "ui/WorkspaceState.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QShortcut>

namespace {

// The collage studio opens seeded with at most this many photos, taken from the front of the set.
constexpr int maxCollageSeed = 9;

// Far more than the toolbar can ever show. Text layout measures every
// character it is given: a name of megabytes would stall the window, so a
// long one is cut before the line elides it to its width.
constexpr int longestShownName = 200;

} // namespace

WorkspaceToolbar::WorkspaceToolbar(EditorModel& model, WorkspaceState& state, QWidget* parent)
    : QWidget(parent)
    , model_(model)
    , state_(state)
{
    setObjectName(QStringLiteral("workspace-toolbar"));
    // The outer column stacks the padded button row above a full-width hairline, with no gaps
    // between the two.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(14, 8, 14, 8);
    row->setSpacing(10);
    column->addLayout(row);
    column->addWidget(new Hairline(Qt::Horizontal, this));

    add_ = addButton(QStringLiteral("add-photos"), QStringLiteral("plus"));
    collage_ = addButton(QStringLiteral("collage"), QStringLiteral("square.grid.2x2"));
    // The vertical rule separating add and collage from undo and redo is held to 18 px so it does
    // not stretch to the row's height.
    auto* divider = new Hairline(Qt::Vertical, this);
    divider->setFixedHeight(18);
    undo_ = addButton(QStringLiteral("undo"), QStringLiteral("arrow.uturn.backward"));
    redo_ = addButton(QStringLiteral("redo"), QStringLiteral("arrow.uturn.forward"));

    positionGroup_ = new QWidget(this);
    positionGroup_->setObjectName(QStringLiteral("position-group"));
    auto* position = new QHBoxLayout(positionGroup_);
    position->setContentsMargins(0, 0, 0, 0);
    position->setSpacing(10);
    positionName_ = new TextLine(Theme::ink, positionGroup_);
    positionName_->setObjectName(QStringLiteral("position-name"));
    positionName_->setFont(Typography::font(Typography::TextStyle::subheadline, QFont::Medium));
    positionIndex_ = new TextLine(Theme::inkSecondary, positionGroup_);
    positionIndex_->setObjectName(QStringLiteral("position-index"));
    positionIndex_->setFont(Typography::font(Typography::TextStyle::subheadline));
    // Tabular digits give every digit the same width, so the position text keeps its width while
    // the count changes, for example from 9 to 10.
    positionIndex_->setTabularDigits(true);
    // Only the name stretches within the group, so a long name is what gets elided; the index
    // keeps its full width.
    position->addWidget(positionName_, 1);
    position->addWidget(positionIndex_);

    previewSet_ = addButton(QStringLiteral("preview-set"), QStringLiteral("square.grid.3x3"));
    managePhotos_ = addButton(QStringLiteral("manage-photos"), QStringLiteral("checklist"));
    settings_ = addButton(QStringLiteral("settings"), QStringLiteral("gearshape"));

    for (QWidget* w : std::initializer_list<QWidget*>{add_, collage_, divider, undo_, redo_})
        row->addWidget(w);
    // Equal flexible spaces keep the position group midway between the sides.
    row->addStretch(1);
    row->addWidget(positionGroup_, 0);
    row->addStretch(1);
    for (QWidget* w : std::initializer_list<QWidget*>{previewSet_, managePhotos_, settings_})
        row->addWidget(w);

    connect(add_, &QAbstractButton::clicked, this, [this] {
        // The mode is set before the picker flag, so whatever reacts to the picker already sees
        // photos mode.
        state_.setImportMode(ImportMode::photos);
        state_.setFilePicker(true);
    });
    connect(collage_, &QAbstractButton::clicked, this, [this] {
        QList<QUuid> seed;
        // Photos are taken in set order; with fewer than nine in the set, all of them go in.
        for (const PhotoItem& photo : model_.photos().mid(0, maxCollageSeed))
            seed << photo.id;
        state_.setCollageSeed(seed);
        state_.setCollageStudio(true);
    });
    connect(undo_, &QAbstractButton::clicked, this, [this] { model_.undo(); });
    connect(redo_, &QAbstractButton::clicked, this, [this] { model_.redo(); });
    connect(previewSet_, &QAbstractButton::clicked, this, [this] { state_.setSetPreview(true); });
    connect(managePhotos_, &QAbstractButton::clicked, this, [this] { state_.setManagePhotos(true); });
    connect(settings_, &QAbstractButton::clicked, this, [this] { state_.setSettingsSheet(true); });

    bindShortcut(add_, QKeySequence(Qt::CTRL | Qt::Key_O));
    bindShortcut(undo_, QKeySequence(Qt::CTRL | Qt::Key_Z));
    bindShortcut(redo_, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    bindShortcut(settings_, QKeySequence(Qt::CTRL | Qt::Key_Comma));

    // Each of these five signals reruns the whole refresh, because any of them can change which
    // buttons are enabled or what the position readout shows.
    for (auto signal : {&EditorModel::photosChanged, &EditorModel::selectedChanged, &EditorModel::busyChanged,
                        &EditorModel::undoStackChanged, &EditorModel::redoStackChanged})
        connect(&model_, signal, this, &WorkspaceToolbar::refresh);
    connect(&Theme::notifier(), &Theme::changed, this, qOverload<>(&QWidget::update));
    LanguageObserver::watch(this, [this] { retranslate(); });
    // Called once here so the buttons and readout are right before any model signal arrives.
    refresh();
}

TaveloButton* WorkspaceToolbar::addButton(const QString& objectName, const QString& symbol)
{
    auto* button = new TaveloButton(this);
    button->setObjectName(objectName);
    button->setLook(TaveloButton::Look::bordered);
    button->setSymbol(symbol);
    return button;
}

void WorkspaceToolbar::bindShortcut(TaveloButton* button, const QKeySequence& keys)
{
    // The key is the button's own: it acts only while the button is enabled.
    auto* shortcut = new QShortcut(keys, this);
    // The window context makes the shortcut fire anywhere in the toolbar's window, not only while
    // the toolbar has focus.
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isEnabled())
            button->click();
    });
}

void WorkspaceToolbar::retranslate()
{
    // Icon-only buttons get empty text; their accessible name then falls back to the tooltip, so
    // screen readers still hear a name.
    const auto label = [](TaveloButton* button, const QString& text, const QString& help) {
        button->setText(text);
        button->setToolTip(help);
        button->setAccessibleName(text.isEmpty() ? help : text);
    };
    // Each AppLanguage::text call takes one string per supported language, and the tooltip repeats
    // the keyboard shortcut bound in the constructor.
    label(add_, AppLanguage::text("添加照片", "Add photos", "Ajouter"),
          AppLanguage::text("添加照片（Ctrl+O）", "Add photos (Ctrl+O)", "Ajouter des photos (Ctrl+O)"));
    label(collage_, AppLanguage::text("拼图", "Collage", "Collage"),
          AppLanguage::text("用当前照片做拼图", "Make a collage from these photos", "Faire un collage avec ces photos"));
    label(undo_, QString(), AppLanguage::text("撤销（Ctrl+Z）", "Undo (Ctrl+Z)", "Annuler (Ctrl+Z)"));
    label(redo_, QString(),
          AppLanguage::text("重做（Ctrl+Shift+Z）", "Redo (Ctrl+Shift+Z)", "Rétablir (Ctrl+Shift+Z)"));
    label(previewSet_, AppLanguage::text("预览整组", "Preview set", "Aperçu"),
          AppLanguage::text("像发帖一样预览整组，拖动排序", "Preview the set like a post and drag to reorder",
                            "Aperçu de la série, glisser pour réordonner"));
    label(managePhotos_, QString(), AppLanguage::text("管理照片", "Manage photos", "Gérer les photos"));
    label(settings_, QString(), AppLanguage::text("设置", "Settings", "Réglages"));
}

void WorkspaceToolbar::refresh()
{
    const bool busy = model_.busy();
    // While an import is busy, the add, collage, undo and redo commands are disabled; preview,
    // manage and settings stay available.
    add_->setEnabled(!busy);
    collage_->setEnabled(!busy);
    // Undo and redo also need a non-empty history, so a fresh session starts with both disabled.
    undo_->setEnabled(!busy && !model_.undoStack().isEmpty());
    redo_->setEnabled(!busy && !model_.redoStack().isEmpty());

    const QList<PhotoItem>& photos = model_.photos();
    const std::optional<PhotoItem> current = model_.current();
    // The first photo whose id matches the current one sets the index; if the current photo is not
    // in the set, the index stays -1 and the group is hidden.
    qsizetype index = -1;
    if (current)
        for (qsizetype i = 0; i < photos.size() && index < 0; ++i)
            if (photos[i].id == current->id)
                index = i;
    positionGroup_->setVisible(index >= 0);
    if (index >= 0) {
        positionName_->setText(Graphemes::clipped(current->name, longestShownName));
        // The readout counts from one: the third of twelve photos shows "3 / 12".
        positionIndex_->setText(QString::number(index + 1) + QStringLiteral(" / ") + QString::number(photos.size()));
    }
    // Preview and manage only make sense for a set, so a single photo hides both buttons.
    const bool setGroup = photos.size() >= 2;
    previewSet_->setVisible(setGroup);
    managePhotos_->setVisible(setGroup);
}

void WorkspaceToolbar::paintEvent(QPaintEvent*)
{
    // The fill uses the theme's current surface colour, and the constructor's Theme::changed
    // connection repaints it when the theme switches.
    QPainter(this).fillRect(rect(), Theme::color(Theme::surface));
}
