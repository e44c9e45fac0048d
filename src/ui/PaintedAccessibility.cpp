/*
 * Turns a Parts description into Qt accessibility interfaces. ContainerAccessible wraps the widget
 * and answers questions about its children by calling the list function; each PartAccessible holds
 * only its index into that list. Both share one Parts object through a shared_ptr, so a child
 * keeps its Parts even after the container is gone. Children are registered with Qt lazily, and
 * their ids are kept until the container's destructor releases them.
 */
#include "ui/PaintedAccessibility.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace PaintedAccessibility {

namespace {

// One part as an element. It holds only the widget, the parts' source and
// its position in their list, and reads everything else afresh.
class PartAccessible : public QAccessibleInterface {
public:
    PartAccessible(QWidget* widget, std::shared_ptr<const Parts> parts, int index)
        : widget_(widget), parts_(std::move(parts)), index_(index)
    {
    }

    // Valid only while the widget lives and the list still reaches this index, so an element past
    // a shrunken list reports invalid instead of stale data.
    bool isValid() const override { return part().has_value(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(widget_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const std::optional<Part> p = part();
        return t == QAccessible::Name && p ? p->name : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const std::optional<Part> p = part();
        // The top-left corner is mapped from widget to screen coordinates, as Qt expects, and the
        // size is kept.
        return p ? QRect(widget_->mapToGlobal(p->rect.topLeft()), p->rect.size()) : QRect();
    }

    QAccessible::Role role() const override
    {
        const std::optional<Part> p = part();
        return p ? p->role : QAccessible::NoRole;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        const std::optional<Part> p = part();
        s.invisible = !p;
        s.selectable = p && p->selectable;
        s.selected = p && p->selected;
        return s;
    }

private:
    std::optional<Part> part() const
    {
        // QPointer becomes null once the widget is destroyed, so the list is never asked for on
        // behalf of a dead widget.
        if (!widget_)
            return std::nullopt;
        const QList<Part> all = parts_->list();
        if (index_ >= all.size())
            return std::nullopt;
        return all.at(index_);
    }

    QPointer<QWidget> widget_;
    std::shared_ptr<const Parts> parts_;
    int index_;
};

class ContainerAccessible : public QAccessibleWidget {
public:
    ContainerAccessible(QWidget* widget, QAccessible::Role role, Parts parts)
        : QAccessibleWidget(widget, role), parts_(std::make_shared<const Parts>(std::move(parts)))
    {
    }
    ~ContainerAccessible() override
    {
        // Every id that child registered is owned here and released together with the container.
        for (QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(parts_->list().size()); }

    QAccessibleInterface* child(int index) const override
    {
        // Out-of-range requests, including the -1 that childAt passes on a miss, return null
        // before any element is created.
        if (index < 0 || index >= childCount())
            return nullptr;
        // One element per position, made on first use and kept.
        while (int(ids_.size()) <= index)
            ids_.push_back(QAccessible::registerAccessibleInterface(
                new PartAccessible(widget(), parts_, int(ids_.size()))));
        return QAccessible::accessibleInterface(ids_.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Only elements already made can match, and only while they are inside the current list,
        // so a surplus element left from a longer list gives -1.
        for (int i = 0; i < int(ids_.size()) && i < childCount(); ++i) {
            if (QAccessible::accessibleInterface(ids_.at(i)) == child)
                return i;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPoint point = widget()->mapFromGlobal(QPoint(x, y));
        // A custom hit test wins when it is set; otherwise the last part in list order that holds
        // the point is taken.
        return child(parts_->at ? parts_->at(point) : lastHolding(point));
    }

private:
    int lastHolding(QPoint point) const
    {
        const QList<Part> all = parts_->list();
        // Searching backwards: when parts 0 and 2 both hold the point, 2 is returned.
        for (int i = int(all.size()) - 1; i >= 0; --i)
            if (all.at(i).rect.contains(point))
                return i;
        return -1;
    }

    std::shared_ptr<const Parts> parts_;
    mutable std::vector<QAccessible::Id> ids_;
};

} // namespace

QAccessibleInterface* container(QWidget* widget, QAccessible::Role role, Parts parts)
{
    return new ContainerAccessible(widget, role, std::move(parts));
}

} // namespace PaintedAccessibility
