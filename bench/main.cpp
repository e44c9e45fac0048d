#include "BenchCommand.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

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
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv); // the canvas benchmarks draw widgets
    if (argc < 2)
        return usage();

    if (std::strcmp(argv[1], "micro") == 0) {
        int benchArgc = argc - 1;
        benchmark::Initialize(&benchArgc, argv + 1);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    const QStringList args = app.arguments().mid(2);
    for (const BenchCommand& command : registry()) {
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(args);
    }
    return usage();
}
