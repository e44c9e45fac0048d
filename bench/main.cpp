/*
 * Dispatches the bench executable on its first argument. Other files add commands by defining
 * static BenchCommandRegistration objects, which fill one registry. `micro` hands the remaining
 * flags to Google Benchmark, and anything unknown prints usage. A headless command runs under a
 * QCoreApplication; every other path gets a QApplication, using the offscreen platform unless
 * QT_QPA_PLATFORM is already set.
 */
#include "BenchCommand.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// A function-local static, so registrations made by other files' static initializers find the
// vector built, whatever order the files initialize in.
std::vector<BenchCommand>& registry()
{
    static std::vector<BenchCommand> commands;
    return commands;
}

int usage()
{
    std::fprintf(stderr, "usage: tavelo-bench <command> [options]\n\n"
                         "  micro [google-benchmark flags]   run the micro benchmarks\n");
    for (const BenchCommand& command : registry())
        std::fprintf(stderr, "  %s\n", command.usage);
    return 2;
}

const BenchCommand* findCommand(const char* name)
{
    for (const BenchCommand& command : registry()) {
        if (std::strcmp(name, command.name) == 0)
            return &command;
    }
    return nullptr;
}

} // namespace

BenchCommandRegistration::BenchCommandRegistration(BenchCommand command)
{
    registry().push_back(std::move(command));
}

const std::vector<BenchCommand>& benchCommands()
{
    return registry();
}

int main(int argc, char** argv)
{
    // The lookup comes before any application object exists, because a headless command must never
    // get a QApplication.
    const BenchCommand* command = argc >= 2 ? findCommand(argv[1]) : nullptr;
    if (command && command->headless) {
        QCoreApplication app(argc, argv);
        return command->run(app.arguments().mid(2));
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the canvas benchmarks draw widgets
    if (argc < 2)
        return usage();

    if (std::strcmp(argv[1], "micro") == 0) {
        // Passing argc - 1 and argv + 1 makes Google Benchmark read `micro` as the program name
        // and parse every later argument as its own flag.
        int benchArgc = argc - 1;
        benchmark::Initialize(&benchArgc, argv + 1);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    return command ? command->run(app.arguments().mid(2)) : usage();
}
