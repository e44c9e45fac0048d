#pragma once

#include "support/ScopedEnvironment.h"

#include <QByteArray>
#include <QTemporaryDir>

// Stands in for the desktop's opener: while it lives, PATH holds only a
// folder of the test's own, with `program` (xdg-open, gio) in it, or nothing
// when `program` is null. The program records its arguments, then runs
// `body` (shell).
class FakeOpener {
public:
    FakeOpener(const char* program, const QByteArray& body);

    // The arguments it was run with, as one line; empty when it did not run
    // within the wait.
    QByteArray arguments() const;

private:
    QString asked() const;

    QTemporaryDir bin_;
    ScopedEnvironment path_;
};
