#pragma once

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

// Desktop window set-up: a minimum size, no title text and, once per user,
// a larger frame for a small first window. Its two log lines are the
// program's only diagnostic output.
namespace WindowSizing {

inline constexpr QSize minimumSize{1100, 720};
inline constexpr QSize enlargedSize{1440, 920};
inline constexpr int enlargeBelowWidth = 1300;
inline constexpr int enlargeDelayMs = 600;

// The enlarged frame for a window now at `frame`: 1440 x 920 about the same
// centre, its origin clamped at 0; nullopt unless 0 < width < 1300.
std::optional<QRect> enlargedFrame(const QRect& frame);

// "(x, y, width, height)".
QString describe(const QRect& rect);

// Applies the minimum size and the hidden title to every main window and,
// until "macWindowSized" is set, schedules enlargeOnce for each after
// `delayMs`.
void configureWindows(int delayMs = enlargeDelayMs);

// The scheduled step for one window: reads its frame, requests the enlarged
// frame when it is due, logs it and sets "macWindowSized". Returns whether
// a frame was requested.
bool enlargeOnce(QWidget* window);

} // namespace WindowSizing
