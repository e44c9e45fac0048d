/*
 * Adds menu actions that carry a tinted symbol icon and a destructive flag stored as a dynamic
 * property. initStyleOption later reads that flag to recolour the text of destructive entries that
 * are not highlighted.
 */
#include "ui/controls/SymbolMenu.h"

#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QStyleOptionMenuItem>

namespace {

const char* const destructiveProperty = "tavelo-destructive";
constexpr int symbolSide = 16;

} // namespace

SymbolMenu::SymbolMenu(QWidget* parent)
    : QMenu(parent)
{
}

QAction* SymbolMenu::addEntry(const QString& symbol, const QString& title, bool destructive)
{
    const QColor tint = destructive ? Theme::destructive() : Theme::color(Theme::ink);
    // Both pixmaps are rendered at this menu's device pixel ratio as it is when addEntry is
    // called.
    QIcon icon(Symbols::pixmap(symbol, symbolSide, tint, devicePixelRatioF()));
    // On the highlighted entry the symbol takes the highlight's text colour, like the title.
    icon.addPixmap(Symbols::pixmap(symbol, symbolSide, palette().color(QPalette::HighlightedText), devicePixelRatioF()),
                   QIcon::Active);
    QAction* action = addAction(icon, title);
    action->setProperty(destructiveProperty, destructive);
    return action;
}

bool SymbolMenu::isDestructive(const QAction* action)
{
    // Returns false for a null action, and for an action not added through addEntry, because the
    // property is then unset.
    return action && action->property(destructiveProperty).toBool();
}

void SymbolMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const
{
    QMenu::initStyleOption(option, action);
    // The highlighted entry keeps the highlight's own text colour to stay legible.
    if (!isDestructive(action) || (option->state & QStyle::State_Selected))
        return;
    // Only the option's own palette copy is changed, so the menu's palette and the other entries
    // keep their colours.
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        option->palette.setColor(role, Theme::destructive());
}
