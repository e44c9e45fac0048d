/*
 * Sets the frame of the selected collage cell and copies it to that cell's row, its column or all
 * cells. One chip is built per CellFrame case; a chip is "on" when the selected cell has that
 * frame, read from the state at paint time. Clicks go straight to the state's setFrame() or
 * copyFrame(). The state's changed signal and language changes run refresh(), which updates the
 * texts, enables the copy buttons only while a cell is selected and repaints every chip.
 */
#include "collage/studio/CollageFramePicker.h"

#include "collage/studio/CollageButton.h"
#include "collage/studio/CollageStudioState.h"
#include "document/AppLanguage.h"
#include "ui/LanguageObserver.h"
#include "ui/style/Theme.h"
#include "ui/style/Typography.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QString copyTitle(CopyScope scope)
{
    switch (scope) {
    case CopyScope::row:
        return AppLanguage::text("同一行", "Row", "Ligne");
    case CopyScope::column:
        return AppLanguage::text("同一列", "Column", "Colonne");
    case CopyScope::all:
        return AppLanguage::text("全部", "All", "Toutes");
    }
    // Returned for any scope the switch does not list.
    return {};
}

const char* scopeName(CopyScope scope)
{
    // This feeds the object names, e.g. "collage-copy-row".
    return scope == CopyScope::row ? "row" : scope == CopyScope::column ? "column" : "all";
}

} // namespace

CollageFramePicker::CollageFramePicker(CollageStudioState& state, QWidget* parent)
    : QWidget(parent), state_(state), copyLabel_(new QLabel(this)), hint_(new QLabel(this))
{
    setObjectName(QStringLiteral("collage-frame-picker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(8);
    // One chip per frame case, in the order allCases yields them.
    for (CellFrame frame : allCases<CellFrame>()) {
        auto* chip = new CollageButton(this);
        chip->setObjectName(QStringLiteral("collage-frame-") + rawValue(frame));
        chip->setPreferredSize(QSize(64, 36));
        chip->setMinimumHeight(36);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        chip->setLabelPainter(CollageButton::chip([frame] { return CellFrames::title(frame); },
                                                  [this, frame] {
                                                      const auto s = state_.selected();
                                                      // The selected index is checked against the cell
                                                      // count before the cell is read; with no selection,
                                                      // no chip is on.
                                                      return s && *s >= 0 && *s < state_.cells().size()
                                                             && state_.cells()[*s].frame == frame;
                                                  }));
        // setFrame() receives only the frame; the target cell is left to the state.
        connect(chip, &QAbstractButton::clicked, this, [this, frame] { state_.setFrame(frame); });
        chips->addWidget(chip, 1);
    }
    column->addLayout(chips);

    auto* copyRow = new QHBoxLayout;
    copyRow->setSpacing(8);
    copyLabel_->setFont(Typography::font(Typography::TextStyle::caption));
    Theme::bindForeground(copyLabel_, Theme::inkSecondary);
    copyRow->addWidget(copyLabel_);
    for (CopyScope scope : {CopyScope::row, CopyScope::column, CopyScope::all}) {
        auto* button = new CollageButton(this);
        button->setObjectName(QStringLiteral("collage-copy-") + QLatin1String(scopeName(scope)));
        button->setPreferredSize(QSize(72, 32));
        button->setLabelPainter([scope](QPainter& painter, const QRectF& bounds) {
            // "All" stands out in the accent colour at 12 % fill; row and column use the muted
            // surface.
            const bool all = scope == CopyScope::all;
            QColor fill = Theme::color(all ? Theme::accent : Theme::surfaceMuted);
            if (all)
                fill.setAlphaF(0.12f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawRoundedRect(bounds.adjusted(1, 1, -1, -1), 8, 8);
            painter.setPen(Theme::color(all ? Theme::accent : Theme::ink));
            painter.setFont(Typography::font(Typography::TextStyle::caption, all ? QFont::DemiBold : QFont::Normal));
            painter.drawText(bounds, Qt::AlignCenter, copyTitle(scope));
        });
        // copyFrame() receives only the scope; the source cell is left to the state.
        connect(button, &QAbstractButton::clicked, this, [this, scope] { state_.copyFrame(scope); });
        copyButtons_ << button;
        copyRow->addWidget(button);
    }
    copyRow->addStretch(1);
    column->addLayout(copyRow);

    hint_->setObjectName(QStringLiteral("collage-frame-hint"));
    hint_->setFont(Typography::font(Typography::TextStyle::caption));
    Theme::bindForeground(hint_, Theme::inkSecondary);
    column->addWidget(hint_);
    column->addStretch(1);

    connect(&state_, &CollageStudioState::changed, this, &CollageFramePicker::refresh);
    LanguageObserver::watch(this, [this] { refresh(); });
}

void CollageFramePicker::refresh()
{
    // The label is set on every refresh, so a language change needs no separate handler.
    copyLabel_->setText(AppLanguage::text("复制到", "Copy to", "Copier vers"));
    const bool selected = state_.selected().has_value();
    hint_->setText(selected ? AppLanguage::text("长按一格拖到另一格可交换", "Long-press a cell and drag to swap",
                                                "Maintenez une case puis glissez pour échanger")
                            : AppLanguage::text("先点选一格", "Click a cell first", "Cliquez d’abord sur une case"));
    for (QWidget* button : copyButtons_)
        button->setEnabled(selected);
    // The frame chips read their on-state at paint time, so they must repaint after each change;
    // the copy buttons are included.
    for (QWidget* child : findChildren<CollageButton*>())
        child->update();
}
