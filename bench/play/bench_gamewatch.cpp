// Time from a game's end to the client noticing it, with the real test game:
// GameWatch (pidfd on a notifier) against a watch timer that checks once a
// second, waiting up to 100 ms each time, as the window did before. The game
// is killed at a random moment of the timer's period.

#include <algorithm>
#include <chrono>
#include <csignal>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QRandomGenerator>
#include <QTimer>

#include "common/UniqueFd.h"
#include "play/GameProcess.h"
#include "play/GameWatch.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto TickPeriod = 1000ms;
constexpr auto TickWait = 100ms;

GameProcess startGame()
{
    return GameProcess::start(QStringLiteral(SKARNEL_TESTGAME_PATH), { QStringLiteral("-host") });
}

// The old watch's blocking wait: up to `timeout` on a pidfd, then collect.
GameProcess::WaitResult waitForExit(GameProcess &game, std::chrono::milliseconds timeout)
{
    const UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, game.pid(), 0)));
    if (pidfd) {
        pollfd ready { pidfd.get(), POLLIN, 0 };
        ::poll(&ready, 1, int(timeout.count()));
    }
    return game.checkExit();
}

// Mean and longest delay, in milliseconds, as counters of the run.
class Delays final
{
public:
    void add(Clock::duration delay, benchmark::State &state)
    {
        const double seconds = std::chrono::duration<double>(delay).count();
        state.SetIterationTime(seconds);
        m_longest = std::max(m_longest, seconds);
    }
    void report(benchmark::State &state) const { state.counters["max_ms"] = m_longest * 1000; }

private:
    double m_longest = 0;
};

void BM_GameWatch(benchmark::State &state)
{
    Delays delays;
    for (auto _ : state) {
        GameWatch watch;
        if (!watch.watch(startGame())) {
            state.SkipWithError("the test game did not start");
            return;
        }
        QEventLoop loop;
        Clock::time_point killedAt;
        QObject::connect(&watch, &GameWatch::gameEnded, &loop, [&] {
            delays.add(Clock::now() - killedAt, state);
            loop.quit();
        });
        const auto delay = std::chrono::milliseconds(QRandomGenerator::global()->bounded(50));
        QTimer::singleShot(delay, &loop, [&] {
            killedAt = Clock::now();
            ::kill(watch.pid(), SIGKILL);
        });
        loop.exec();
    }
    delays.report(state);
}

void BM_TickWatch(benchmark::State &state)
{
    Delays delays;
    for (auto _ : state) {
        GameProcess game = startGame();
        if (!game.isValid()) {
            state.SkipWithError("the test game did not start");
            return;
        }
        QEventLoop loop;
        Clock::time_point killedAt;
        QTimer tick;
        tick.setInterval(TickPeriod);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            if (waitForExit(game, TickWait) != GameProcess::WaitResult::Ended)
                return;
            delays.add(Clock::now() - killedAt, state);
            loop.quit();
        });
        tick.start();
        const auto delay = std::chrono::milliseconds(
            QRandomGenerator::global()->bounded(int(TickPeriod.count())));
        const pid_t pid = game.pid();
        QTimer::singleShot(delay, &loop, [&] {
            killedAt = Clock::now();
            ::kill(pid, SIGKILL);
        });
        loop.exec();
    }
    delays.report(state);
}

BENCHMARK(BM_GameWatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_TickWatch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
