/*
 * Starts the lobby process; the unlist subcommand is handed off first. Otherwise the options are
 * parsed and a Redis or SQLite store is chosen, then wrapped for metrics and shared by the
 * registry, the operator routes and the HTTP server. Bans load once before binding. Serving runs
 * on the main thread while a waiter thread takes SIGINT, SIGTERM and SIGHUP through sigwait. The
 * exit code is 0 after a clean stop, 1 on bind, serving or exception failure, and 2 on bad options
 * or a failed first ban load.
 */
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

#include <pthread.h>

#include "server/http/LobbyHttpServer.h"
#include "server/main/LobbyOptions.h"
#include "server/main/UnlistCommand.h"
#include "server/operator/MeasuredGameStore.h"
#include "server/operator/OperatorRoutes.h"
#include "server/operator/ReloadThread.h"
#include "server/registry/GameRegistry.h"
#include "server/service/LobbyMetrics.h"
#include "server/store/RedisGameStore.h"
#include "server/store/SqliteGameStore.h"

int main(int argc, char **argv)
{
    if (argc > 1 && std::string_view(argv[1]) == "unlist")
        return runUnlistCommand(argc, argv);
    int exitCode = 0;
    const auto options = parseLobbyOptions(argc, argv, exitCode);
    if (!options)
        return exitCode;
    std::optional<RedisAddress> redis;
    if (!options->redis.empty()) {
        // An empty --redis keeps SQLite; a value that does not parse ends start-up with 2.
        redis = RedisAddress::parse(options->redis);
        if (!redis) {
            std::fprintf(stderr, "invalid --redis address: %s\n", options->redis.c_str());
            return 2;
        }
    }

    // Blocked before any thread starts, so every thread inherits the mask and
    // only the waiter below ever sees these signals. SIGHUP rereads the bans.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A write to a closed peer then fails with EPIPE instead of ending the process.
    signal(SIGPIPE, SIG_IGN);

    try {
        std::unique_ptr<GameStore> store;
        if (redis)
            store = std::make_unique<RedisGameStore>(
                *redis, options->limits, options->redisTimeout, stderr);
        else
            store
                = std::make_unique<SqliteGameStore>(options->databasePath, options->limits, stderr);
        LobbyMetrics metrics;
        MeasuredGameStore measured(*store, metrics);
        GameRegistry registry(measured);
        OperatorRoutes operatorRoutes(registry, metrics, *options, stderr);
        if (!operatorRoutes.reloadBans())
            return 2;
        LobbyHttpServer server(registry, operatorRoutes, *options, stderr);

        // A negative result is failure; the port this returns is what gets printed, not
        // options->port.
        const int port = server.bind(options->listenAddress, options->port);
        if (port < 0) {
            std::fprintf(
                stderr, "cannot listen on %s:%d\n", options->listenAddress.c_str(), options->port);
            return 1;
        }
        std::fprintf(stdout, "listening on %s:%d\n", options->listenAddress.c_str(), port);
        std::fflush(stdout);

        ReloadThread banReload(
            [&](const std::stop_token &stop) { operatorRoutes.reloadBans(stop); });
        std::mutex mutex;
        std::condition_variable served;
        bool done = false;
        std::thread waiter([&] {
            int signal = 0;
            // Any signal other than SIGHUP, or a failing sigwait, ends this loop and begins the
            // stop.
            while (sigwait(&stopSignals, &signal) == 0 && signal == SIGHUP)
                banReload.request();
            // A signal may come before the server has begun to listen, when
            // stop() would be a no-op: repeat until serving has ended.
            std::unique_lock lock(mutex);
            while (!done) {
                server.stop();
                // The 20 ms wait bounds how long a stop() that came too early goes unrepeated;
                // notify_all ends the wait as soon as serving is over.
                served.wait_for(lock, std::chrono::milliseconds(20));
            }
        });

        const bool ran = server.run();
        {
            const std::lock_guard lock(mutex);
            // done is set before the waiter is signalled, so a waiter woken by that SIGTERM finds
            // done true and skips its stop loop entirely.
            done = true;
        }
        served.notify_all();
        // Wakes the waiter when serving ended without a signal.
        // The waiter sleeps in sigwait() for SIGTERM: this wakes it, it ends no thread.
        pthread_kill(waiter.native_handle(), SIGTERM); // NOLINT(bugprone-bad-signal-to-kill-thread)
        // Joined while the server, registry and store are still in scope, since the waiter calls
        // server.stop().
        waiter.join();
        if (!ran) {
            std::fprintf(stderr, "server failed\n");
            return 1;
        }
        std::fprintf(stderr, "stopped\n");
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
