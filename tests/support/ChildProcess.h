#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Lets a test run a part of itself in a separate process of the test binary,
// for behaviour that ends a process (signals, quitting). A mode is registered
// by name from the test's own file; the child runs it instead of the tests.
using ChildMain = int (*)();

struct ChildModeRegistration {
    ChildModeRegistration(const char* name, ChildMain run);
};

// Called by main once the application object exists: the exit code of the
// requested child mode, or nothing when this process runs the tests.
std::optional<int> runRequestedChildMode();

// Starts the test binary in child mode `name` with `environment` added.
void startChild(QProcess& process, const QString& name, const QProcessEnvironment& environment);

// In the child: one line to the parent, at once.
void tellParent(const QString& line);

// In the parent: reads the child's lines (into `seen`) until one starts with
// `prefix`; false when the child ended or 90 s passed first.
bool readChildUntil(QProcess& child, const QString& prefix, QStringList& seen);
