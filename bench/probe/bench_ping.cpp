// Wall time of pinging N hosts, half of which never answer: the old blocking
// batch probe (BlockingPing, kept here as the baseline), the event-driven PingBatch, a loop of
// single pings, and fping on the same hosts, as ratios against fping. For PingBatch also the
// longest time its event loop went without serving a timer, which the blocking forms hold for their
// whole run. Runs in a network namespace of its own, like the tests.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "bench/probe/BlockingPing.h"
#include "probe/PingBatch.h"
#include "tests/probe/PrivateNetwork.h"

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

void setAnswered(benchmark::State &state, const std::vector<PingResult> &results)
{
    int answered = 0;
    for (const PingResult &result : results)
        answered += result.status == PingResult::Status::Answered;
    state.counters["answered"] = answered;
}

void BM_Batch(benchmark::State &state)
{
    const QStringList hosts = hostsFor(int(state.range(0)));
    std::optional<std::vector<PingResult>> results;
    for (auto _ : state)
        results = pingBlocking(hosts);
    if (!results)
        state.SkipWithError("no ICMP socket");
    else
        setAnswered(state, *results);
}

// Runs the loop until `begin`'s work quits it, with a timer due every
// millisecond; returns the longest gap between its ticks, in nanoseconds,
// which shows how long the loop was busy elsewhere.
qint64 longestGapWhile(const std::function<void(QEventLoop &)> &begin)
{
    QEventLoop loop;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceBeat;
    qint64 longest = 0;
    QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
        longest = std::max(longest, sinceBeat.nsecsElapsed());
        sinceBeat.restart();
    });
    beat.start(1);
    sinceBeat.start();
    begin(loop);
    loop.exec();
    return longest;
}

void BM_EventBatch(benchmark::State &state)
{
    const QStringList hosts = hostsFor(int(state.range(0)));
    PingBatch batch;
    qint64 longestGap = 0;
    for (auto _ : state) {
        longestGap = std::max(longestGap, longestGapWhile([&](QEventLoop &loop) {
            QObject::connect(&batch, &PingBatch::finished, &loop, &QEventLoop::quit);
            batch.start(hosts);
        }));
    }
    setAnswered(state, batch.results());
    state.counters["longest_gap_ms"] = double(longestGap) / 1e6;
}

// The same loop with nothing to do for as long: what the machine itself adds
// to the gaps.
void BM_IdleLoop(benchmark::State &state)
{
    qint64 longestGap = 0;
    for (auto _ : state) {
        longestGap = std::max(longestGap, longestGapWhile([](QEventLoop &loop) {
            QTimer::singleShot(PingTimeout, &loop, &QEventLoop::quit);
        }));
    }
    state.counters["longest_gap_ms"] = double(longestGap) / 1e6;
}

void BM_Loop(benchmark::State &state)
{
    const QStringList hosts = hostsFor(int(state.range(0)));
    std::vector<PingResult> results;
    for (auto _ : state) {
        results.clear();
        for (const QString &host : hosts) {
            const auto one = pingBlocking(QStringList { host });
            results.push_back(one ? one->front() : PingResult {});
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
    state.counters["answered"] = double(alive.count('\n'));
}

// The counts that the target is about: one host, a short list, a long list.
void counts(benchmark::internal::Benchmark *b)
{
    b->Arg(1)->Arg(10)->Arg(100)->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Batch)->Apply(counts)->Iterations(3);
BENCHMARK(BM_EventBatch)->Apply(counts)->Iterations(3);
BENCHMARK(BM_IdleLoop)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);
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
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            if (const auto gap = run.counters.find("longest_gap_ms"); gap != run.counters.end())
                m_gaps[run.run_name.function_name + "/" + run.run_name.args] = gap->second;
            if (run.run_name.function_name != "BM_IdleLoop")
                m_times[run.run_name.args][run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }

    void printRatios() const
    {
        std::printf("\nWall time against fping (same hosts, half never answer):\n");
        std::printf("%6s %12s %12s %12s %12s %14s %14s %14s\n", "hosts", "fping ms", "batch ms",
            "event ms", "loop ms", "batch/fping", "event/fping", "loop/fping");
        for (const auto &[args, byName] : m_times) {
            // A named reference: clang before 16 cannot capture a structured binding.
            const auto &times = byName;
            const auto time = [&times](const char *name) {
                const auto it = times.find(name);
                return it == times.end() ? 0.0 : it->second;
            };
            const double fping = time("BM_Fping");
            const double batch = time("BM_Batch");
            const double event = time("BM_EventBatch");
            const double loop = time("BM_Loop");
            const auto ratio = [fping](double value) { return fping > 0 ? value / fping : 0.0; };
            std::printf("%6s %12.1f %12.1f %12.1f %12.1f %14.2f %14.2f %14.2f\n", args.c_str(),
                fping, batch, event, loop, ratio(batch), ratio(event), ratio(loop));
        }

        const auto idle = m_gaps.find("BM_IdleLoop/");
        if (idle == m_gaps.end() || idle->second <= 0)
            return;
        std::printf(
            "\nLongest time the event loop went unserved during PingBatch, against an idle\n"
            "loop in the same run (%.1f ms); the blocking forms hold it for their whole run:\n",
            double(idle->second));
        for (const auto &[name, gap] : m_gaps)
            if (name != idle->first)
                std::printf("%-22s %8.1f ms  x%.2f\n", name.c_str(), double(gap),
                    double(gap) / double(idle->second));
    }

private:
    std::map<std::string, double> m_gaps;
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
