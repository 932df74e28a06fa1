// Wall time of pinging N hosts, half of which never answer: the batch probe,
// a loop of single pings, and fping on the same hosts, as ratios against fping.
// Runs in a network namespace of its own, like the tests.

#include "Ping.h"
#include "PrivateNetwork.h"

#include <cstdio>
#include <map>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Host 0 never answers, so even N = 1 waits out a whole time-out.
QStringList hostsFor(int count)
{
    QStringList hosts;
    for (int i = 0; i < count; ++i)
        hosts << (i % 2 == 0 ? PrivateNetwork::silentHost(i / 2 + 1)
                             : QStringLiteral("127.0.0.%1").arg(i / 2 + 1));
    return hosts;
}

void setAnswered(benchmark::State &state, const QStringList &results)
{
    int answered = 0;
    for (const QString &result : results)
        answered += result != PingFirewalledText;
    state.counters["answered"] = answered;
}

void BM_Batch(benchmark::State &state)
{
    const QStringList hosts = hostsFor(int(state.range(0)));
    std::optional<QStringList> results;
    for (auto _ : state)
        results = PingAddresses(hosts);
    if (!results)
        state.SkipWithError("no ICMP socket");
    else
        setAnswered(state, *results);
}

void BM_Loop(benchmark::State &state)
{
    const QStringList hosts = hostsFor(int(state.range(0)));
    QStringList results;
    for (auto _ : state) {
        results.clear();
        for (const QString &host : hosts) {
            QString result;
            PingAddress(host, result);
            results << result;
        }
    }
    setAnswered(state, results);
}

void BM_Fping(benchmark::State &state)
{
    const QString fping = QStandardPaths::findExecutable(QStringLiteral("fping"));
    if (fping.isEmpty()) {
        state.SkipWithError("fping is not installed");
        return;
    }
    // Same time-out as ours, no retries, and the shortest gap between sends.
    QStringList arguments { QStringLiteral("-a"), QStringLiteral("-t"),
        QString::number(PingTimeout.count()), QStringLiteral("-r"), QStringLiteral("0"),
        QStringLiteral("-i"), QStringLiteral("1") };
    arguments << hostsFor(int(state.range(0)));
    QByteArray alive;
    for (auto _ : state) {
        QProcess process;
        process.start(fping, arguments);
        process.waitForFinished(-1);
        alive = process.readAllStandardOutput();
    }
    state.counters["answered"] = alive.count('\n');
}

// The counts that the target is about: one host, a short list, a long list.
void counts(benchmark::internal::Benchmark *b)
{
    b->Arg(1)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Batch)->Apply(counts)->Iterations(3);
BENCHMARK(BM_Loop)->Apply(counts)->Iterations(1);
BENCHMARK(BM_Fping)->Apply(counts)->Iterations(3);

// Prints as usual, and keeps each result's time for the ratios at the end.
class RatioReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_times[run.run_name.args][run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    void printRatios() const
    {
        std::printf("\nWall time against fping (same hosts, half never answer):\n");
        std::printf("%6s %12s %12s %12s %14s %14s\n", "hosts", "fping ms", "batch ms", "loop ms",
            "batch/fping", "loop/fping");
        for (const auto &[args, times] : m_times) {
            const auto time = [&times](const char *name) {
                const auto it = times.find(name);
                return it == times.end() ? 0.0 : it->second;
            };
            const double fping = time("BM_Fping");
            const double batch = time("BM_Batch");
            const double loop = time("BM_Loop");
            std::printf("%6s %12.1f %12.1f %12.1f %14.2f %14.2f\n", args.c_str(), fping, batch,
                loop, fping > 0 ? batch / fping : 0.0, fping > 0 ? loop / fping : 0.0);
        }
    }

private:
    // Keyed by the host count, then by the benchmark's function name.
    std::map<std::string, std::map<std::string, double>> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    // Before anything could start a thread: the namespace is the calling thread's.
    const QString why = PrivateNetwork::enter();
    if (!why.isEmpty()) {
        std::fprintf(stderr, "bench_ping: no private network namespace (%s)\n", qPrintable(why));
        return 1;
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
