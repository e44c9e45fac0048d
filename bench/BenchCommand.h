#pragma once

#include <QStringList>

#include <functional>

// One subcommand of tavelo-bench. Commands register themselves from their
// own source file, so adding a command touches no shared file.
struct BenchCommand {
    const char* name;
    const char* usage;
    std::function<int(const QStringList& args)> run;
    // Reads and writes images only: it runs under a core application, so
    // its whole-process figures do not carry a window system's start-up.
    bool headless = false;
};

struct BenchCommandRegistration {
    explicit BenchCommandRegistration(BenchCommand command);
};

const std::vector<BenchCommand>& benchCommands();
