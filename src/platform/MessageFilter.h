#pragma once

#include <QLoggingCategory>
#include <QtGlobal>

// The program's own log lines (window sizing, missing fonts) use this
// category; everything else Qt would print is the libraries' business.
Q_DECLARE_LOGGING_CATEGORY(taveloLog)

// Keeps Qt's and its plug-ins' messages ("Corrupt JPEG data", font and
// platform notices) off the terminal: a photo a user brings in is not a
// fault of the program, and its reports only bury our own lines.
namespace MessageFilter {

// Whether a message of `type` in `category` reaches the terminal: ours,
// and fatal ones, which end the program.
bool passes(QtMsgType type, const char* category);

// Installs the filter in front of the current handler (Qt's own printer at
// start); returns that handler so a caller can restore it.
QtMessageHandler install();

} // namespace MessageFilter
