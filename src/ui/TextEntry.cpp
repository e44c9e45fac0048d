#include "ui/TextEntry.h"

#include <QAbstractSpinBox>
#include <QActionEvent>
#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

bool isHistoryKey(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
           || key->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}

// A text edit takes its mouse's context menu through its viewport.
QWidget* fieldOf(QObject* watched)
{
    auto* widget = static_cast<QWidget*>(watched);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget()); area && area->viewport() == widget)
        return area;
    return widget;
}

// Whether `action` of a field's standard menu is its own Undo or Redo: named
// so by newer Qt, known by Qt's own (translated) title before that.
bool isHistoryAction(const QAction* action, const char* context)
{
    if (action->objectName() == QLatin1String("edit-undo") || action->objectName() == QLatin1String("edit-redo"))
        return true;
    const QString title = action->text().section(QLatin1Char('\t'), 0, 0);
    return title == QCoreApplication::translate(context, "&Undo")
           || title == QCoreApplication::translate(context, "&Redo");
}

// The field's own menu, less its Undo and Redo.
QMenu* menuWithoutHistory(QWidget* field, const QPoint& pos)
{
    QMenu* menu = nullptr;
    const char* context = nullptr;
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        menu = line->createStandardContextMenu();
        context = "QLineEdit";
    } else if (auto* text = qobject_cast<QTextEdit*>(field)) {
        menu = text->createStandardContextMenu(pos);
        context = "QWidgetTextControl";
    }
    if (!menu)
        return nullptr;
    for (QAction* action : menu->actions())
        if (isHistoryAction(action, context))
            menu->removeAction(action);
    return menu;
}

class HistoryKeys : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            if (!isHistoryKey(static_cast<QKeyEvent*>(event)))
                return false;
            // Refused by the field: the window's undo or redo command takes the key.
            event->ignore();
            return true;
        case QEvent::KeyPress:
            // Only reached where the window has no such command: the field's
            // own undo would record its text as a new edit.
            return isHistoryKey(static_cast<QKeyEvent*>(event));
        case QEvent::ContextMenu: {
            const auto* request = static_cast<QContextMenuEvent*>(event);
            QMenu* menu = menuWithoutHistory(fieldOf(watched), request->pos());
            if (!menu)
                return false;
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(request->globalPos());
            return true;
        }
        default:
            return false;
        }
    }
};

// A spin box builds its menu from its line's own and adds its steps to it, in
// a loop of its own: the line's Undo and Redo are hidden as the menu takes them.
class SpinBoxMenus : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ChildAdded) {
            // Not a menu yet while it is being built: watched until it is.
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child->isWidgetType())
                child->installEventFilter(this);
        } else if (event->type() == QEvent::ActionAdded && qobject_cast<QMenu*>(watched)) {
            QAction* action = static_cast<QActionEvent*>(event)->action();
            if (isHistoryAction(action, "QLineEdit"))
                action->setVisible(false);
        }
        return false;
    }
};

} // namespace

namespace TextEntry {

bool isField(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(widget))
        return !spin->isReadOnly();
    return false;
}

void useWindowHistory(QWidget* root)
{
    static HistoryKeys keys;
    static SpinBoxMenus spinBoxMenus;
    // Keys and menus reach a field once it has the focus: it is taken over then,
    // so fields that panels add later are covered too.
    QObject::connect(qApp, &QApplication::focusChanged, root, [root](QWidget*, QWidget* now) {
        if (!now || !isField(now) || !root->isAncestorOf(now))
            return;
        now->installEventFilter(&keys);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(now))
            area->viewport()->installEventFilter(&keys);
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(now))
            if (auto* line = spin->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly))
                line->installEventFilter(&spinBoxMenus);
    });
}

} // namespace TextEntry
