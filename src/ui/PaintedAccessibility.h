#pragma once

#include <QAccessible>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QAccessibleInterface;
class QWidget;

// Assistive technology's view of a widget that paints its own parts (the
// canvas's handles, the collage board's cells and dividers): the widget is
// one container and each part a separate element, read afresh every time it
// is asked about, so the elements follow the widget without being rebuilt.
namespace PaintedAccessibility {

struct Part {
    QString name;
    QAccessible::Role role = QAccessible::Graphic;
    QRect rect; // widget coordinates
    bool selectable = false;
    bool selected = false;
};

struct Parts {
    // The parts as they are now, in reading order.
    std::function<QList<Part>()> list;
    // The index of the part at a point in widget coordinates, or -1; when
    // unset, the last part whose rectangle holds the point.
    std::function<int(QPoint)> at;
};

// The container element of `widget` (for its class's accessibility factory).
QAccessibleInterface* container(QWidget* widget, QAccessible::Role role, Parts parts);

// The accessibility factory for widgets of class `Widget`: a pane whose
// parts `partsOf` gives; null for any other object.
template <typename Widget, Parts (*partsOf)(Widget*)>
QAccessibleInterface* factoryFor(const QString& className, QObject* object)
{
    if (className != QLatin1String(Widget::staticMetaObject.className()) || !object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<Widget*>(object);
    return container(widget, QAccessible::Pane, partsOf(widget));
}

// Installs that factory, once per process; call before the first such
// widget is shown.
template <typename Widget, Parts (*partsOf)(Widget*)>
void installFor()
{
    static const bool installed = [] {
        QAccessible::installFactory(&factoryFor<Widget, partsOf>);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace PaintedAccessibility
