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
// until PreferenceKey::windowSized is set, schedules enlargeOnce for each
// after `delayMs`.
void configureWindows(int delayMs = enlargeDelayMs);

// The desktop does not bring a window back where it was left, as the
// other platform's window scenes do: the frame is kept in the user
// defaults when the program quits and put back at the next start.
void keepFrame(const QWidget* window);
// Whether a kept frame was put back; false when none is kept or it cannot
// be read, and the window is left as it was.
bool restoreFrame(QWidget* window);

// The scheduled step for one window: reads its frame, requests the enlarged
// frame when it is due, logs it and sets PreferenceKey::windowSized. Returns
// whether a frame was requested.
bool enlargeOnce(QWidget* window);

} // namespace WindowSizing
