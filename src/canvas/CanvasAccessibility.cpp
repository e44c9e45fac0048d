#include "canvas/CanvasAccessibility.h"

#include "canvas/CanvasView.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QPolygonF>
#include <QTransform>

#include <vector>

namespace {

// One handle as an element. It holds only the canvas and the handle's
// position in the canvas's list, and reads everything else afresh.
class HandleAccessible : public QAccessibleInterface {
public:
    HandleAccessible(CanvasView* canvas, int index)
        : canvas_(canvas)
        , index_(index)
    {
    }

    bool isValid() const override { return canvas_ && handle().has_value(); }
    QObject* object() const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(canvas_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        const std::optional<CanvasLayout::Handle> h = handle();
        return t == QAccessible::Name && h ? canvas_->handleLabel(*h) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const std::optional<CanvasLayout::Handle> h = handle();
        if (!h)
            return QRect();
        // The turned handle's bounds, on the screen.
        const QRectF local(-h->size.width() / 2, -h->size.height() / 2, h->size.width(), h->size.height());
        const QPointF centre = canvas_->canvasRect().topLeft() + h->centre;
        const QPolygonF turned = QTransform().translate(centre.x(), centre.y()).rotate(h->rotation).map(local);
        const QRect inWidget = turned.boundingRect().toAlignedRect();
        return QRect(canvas_->mapToGlobal(inWidget.topLeft()), inWidget.size());
    }

    QAccessible::Role role() const override
    {
        const std::optional<CanvasLayout::Handle> h = handle();
        return h && h->isPhoto() ? QAccessible::Graphic : QAccessible::StaticText;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !isValid();
        return s;
    }

private:
    std::optional<CanvasLayout::Handle> handle() const
    {
        if (!canvas_)
            return std::nullopt;
        const QList<CanvasLayout::Handle> all = canvas_->handles();
        if (index_ >= all.size())
            return std::nullopt;
        return all.at(index_);
    }

    QPointer<CanvasView> canvas_;
    int index_;
};

class CanvasAccessible : public QAccessibleWidget {
public:
    explicit CanvasAccessible(CanvasView* canvas)
        : QAccessibleWidget(canvas, QAccessible::Pane)
    {
    }
    ~CanvasAccessible() override
    {
        for (QAccessible::Id id : ids_)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return int(canvas()->handles().size()); }

    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // One element per position, made on first use and kept: it reads
        // its handle afresh every time.
        while (int(ids_.size()) <= index)
            ids_.push_back(QAccessible::registerAccessibleInterface(
                new HandleAccessible(canvas(), int(ids_.size()))));
        return QAccessible::accessibleInterface(ids_.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (int i = 0; i < int(ids_.size()) && i < childCount(); ++i) {
            if (QAccessible::accessibleInterface(ids_.at(i)) == child)
                return i;
        }
        return -1;
    }

    QAccessibleInterface* childAt(int x, int y) const override
    {
        const QPointF inCanvas = QPointF(canvas()->mapFromGlobal(QPoint(x, y))) - canvas()->canvasRect().topLeft();
        const int at = CanvasLayout::handleAt(canvas()->handles(), inCanvas);
        return at < 0 ? nullptr : child(at);
    }

private:
    CanvasView* canvas() const { return static_cast<CanvasView*>(widget()); }

    mutable std::vector<QAccessible::Id> ids_;
};

} // namespace

namespace CanvasAccessibility {

QAccessibleInterface* factory(const QString& className, QObject* object)
{
    if (className == QLatin1String("CanvasView") && object && object->isWidgetType())
        return new CanvasAccessible(static_cast<CanvasView*>(object));
    return nullptr;
}

void install()
{
    static const bool installed = [] {
        QAccessible::installFactory(&factory);
        return true;
    }();
    Q_UNUSED(installed);
}

} // namespace CanvasAccessibility
