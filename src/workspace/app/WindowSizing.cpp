/*
 * Sets up top-level windows and keeps their frame from one run to the next. configureWindows
 * applies the minimum size and an empty title, then, while windowSized is unset, defers
 * enlargeOnce so the window has been placed first. enlargeOnce sets that preference whenever it
 * acts on a narrow window, so the enlargement happens once per user. keepFrame and restoreFrame
 * store and reapply the geometry through the shared preferences.
 */
#include "workspace/app/WindowSizing.h"

#include "platform/MessageFilter.h"
#include "platform/Preferences.h"

#include <QApplication>
#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace WindowSizing {

namespace {

bool isMainWindow(const QWidget* widget)
{
    // Only visible plain windows count; dialogs, tool windows and hidden top-level widgets are
    // skipped.
    return widget->isWindow() && widget->windowType() == Qt::Window && !widget->isHidden();
}

void log(const QString& line)
{
    qCInfo(taveloLog).noquote() << line;
}

// The window manager keeps a maximised or full-screen window's frame.
std::optional<QString> refusal(const QWidget* window)
{
    if (window->isFullScreen())
        return QStringLiteral("the window is in full screen");
    if (window->isMaximized())
        return QStringLiteral("the window is maximized");
    return std::nullopt;
}

} // namespace

std::optional<QRect> enlargedFrame(const QRect& frame)
{
    // A width of zero or less (not laid out yet) or one already at 1300 or more gets no new frame.
    if (frame.width() <= 0 || frame.width() >= enlargeBelowWidth)
        return std::nullopt;
    const double midX = frame.x() + frame.width() / 2.0;
    const double midY = frame.y() + frame.height() / 2.0;
    // Centred on the old centre, then clamped at the top left: (400, 200, 1200, 800) has its
    // centre at (1000, 600) and becomes (280, 140, 1440, 920).
    const int x = static_cast<int>(std::lround(std::max(midX - enlargedSize.width() / 2.0, 0.0)));
    const int y = static_cast<int>(std::lround(std::max(midY - enlargedSize.height() / 2.0, 0.0)));
    return QRect(QPoint(x, y), enlargedSize);
}

QString describe(const QRect& rect)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(QString::number(rect.x()), QString::number(rect.y()), QString::number(rect.width()),
             QString::number(rect.height()));
}

void configureWindows(int delayMs)
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!isMainWindow(window))
            continue;
        window->setMinimumSize(minimumSize);
        window->setWindowTitle(QString());
        if (Preferences::shared().boolean(PreferenceKey::windowSized, false))
            continue;
        // The window is checked again when the timer fires, and the step is skipped if it is gone
        // by then.
        QTimer::singleShot(delayMs, window, [target = QPointer<QWidget>(window)] {
            if (target)
                enlargeOnce(target);
        });
    }
}

void keepFrame(const QWidget* window)
{
    Preferences::shared().setValue(PreferenceKey::windowFrame, window->saveGeometry());
    Preferences::shared().sync(); // the event loop that would write it has ended
}

bool restoreFrame(QWidget* window)
{
    const QVariant kept = Preferences::shared().value(PreferenceKey::windowFrame);
    return kept.canConvert<QByteArray>() && window->restoreGeometry(kept.toByteArray());
}

bool enlargeOnce(QWidget* window)
{
    const QRect frame = window->geometry();
    const std::optional<QRect> target = enlargedFrame(frame);
    if (!target)
        return false;
    // A maximised or full-screen window keeps its frame, yet the preference below is still set, so
    // no later start tries again.
    if (const auto reason = refusal(window))
        log(QStringLiteral("Tavelo window resize: ") + *reason);
    else
        window->setGeometry(*target);
    log(QStringLiteral("Tavelo window from ") + describe(frame) + QStringLiteral(" to ") + describe(*target));
    Preferences::shared().setValue(PreferenceKey::windowSized, true);
    return true;
}

} // namespace WindowSizing
