/*
 * Installs one filter on the whole application that turns Ctrl+Q into a close of the given window.
 * Because it filters at the application level, the key is seen even while a modal dialog has the
 * focus. The filter is parented to the window, so it is destroyed along with it.
 */
#include "workspace/app/QuitKey.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

class QuitKeyFilter : public QObject {
public:
    explicit QuitKeyFilter(QWidget* window)
        : QObject(window), window_(window)
    {
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->keyCombination() != QKeyCombination(Qt::ControlModifier, Qt::Key_Q) || !owns(watched))
            return false;
        // Auto-repeats are still swallowed, so holding the keys down closes the window only once.
        if (!key->isAutoRepeat())
            window_->close();
        return true;
    }

private:
    // The window itself, or a widget of a window it owns, however deep.
    bool owns(QObject* watched) const
    {
        for (auto* widget = static_cast<QWidget*>(watched); widget; widget = widget->parentWidget())
            if (widget == window_)
                return true;
        return false;
    }

    QWidget* window_;
};

} // namespace

namespace QuitKey {

void install(QWidget* window)
{
    qApp->installEventFilter(new QuitKeyFilter(window));
}

} // namespace QuitKey
