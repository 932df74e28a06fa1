/*
 * Measures LobbyClient requests against a ScriptedLobby on the local machine in three ways. The
 * first reuses the client's kept connection for game lists of a chosen size. The second fetches
 * the small version reply. The third sends a hand-written HTTP request on a blocking socket as the
 * lower bound. main registers the benchmarks at run time so that BENCH_ITERATIONS can fix their
 * iteration count.
 */
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>

#include "lobby/LobbyClient.h"
#include "lobby/LobbyEndpoints.h"
#include "tests/support/LobbyFetch.h"
#include "tests/support/ScriptedLobby.h"

namespace {

// A game list of about `bytes` bytes, as the lobby sends it.
QByteArray listOf(qsizetype bytes)
{
    // Whole lines are appended until the size reaches `bytes`, so the list can exceed it by up to
    // one line. For example, 16 bytes gives a single line.
    QByteArray list;
    // id % 250 keeps the last octet within 0..249.
    for (int id = 1; list.size() < bytes; ++id)
        list += "192.0.2." + QByteArray::number(id % 250) + " 2 4 " + QByteArray::number(id)
            + " Capture the flag, two against two\n";
    return list;
}

// Requests on the kept connection: the queue, the exchange, the reader.
void BM_KeptConnection(benchmark::State &state)
{
    ScriptedLobby lobby;
    lobby.setRoute("send_list.php", ScriptedReply::ok(listOf(state.range(0)), true));
    LobbyClient client;
    const QString url = LobbyEndpoints::gameList(lobby.baseUrl());
    for (auto _ : state) {
        // A failed request marks the run with an error rather than timing a partial exchange.
        if (!fetch(client, url).succeeded())
            state.SkipWithError("request failed");
    }
    // Throughput counts only the requested list size, not headers or the overshoot from listOf.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Each request on a connection of its own: libcurl's connect through the
// notifier glue as well.
void BM_FreshConnection(benchmark::State &state)
{
    ScriptedLobby lobby;
    // This reply is tiny, so the per-request cost is mostly the connection itself.
    lobby.setRoute("version.php", ScriptedReply::ok("SkarnelNet v.1.3"));
    LobbyClient client;
    const QString url = LobbyEndpoints::version(lobby.baseUrl());
    for (auto _ : state) {
        if (!fetch(client, url).succeeded())
            state.SkipWithError("request failed");
    }
}

// The floor: the same request and reply on a blocking socket, kept open.
void BM_BareSocket(benchmark::State &state)
{
    ScriptedLobby lobby;
    const QByteArray body = listOf(state.range(0));
    lobby.setRoute("send_list.php", ScriptedReply::ok(body, true));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    // The port and address are in network byte order; the scripted lobby listens on loopback.
    address.sin_port = htons(lobby.port());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        state.SkipWithError("no connection");
        ::close(fd);
        return;
    }
    // The keep-alive header on an HTTP/1.0 request keeps this one socket usable for every
    // iteration.
    const QByteArray request = "GET /skarnel/send_list.php HTTP/1.0\r\nHost: 127.0.0.1:"
        + QByteArray::number(lobby.port()) + "\r\nConnection: keep-alive\r\n\r\n";
    QByteArray reply;
    char buffer[16384];
    for (auto _ : state) {
        if (::send(fd, request.constData(), size_t(request.size()), 0) != request.size()) {
            state.SkipWithError("send failed");
            break;
        }
        reply.clear();
        qsizetype headerEnd = -1;
        // The loop reads until the header end is found and header, separator and body have all
        // arrived. For example, a header ending at index 100 with a 16-byte body stops at 120
        // bytes. If recv returns zero or fails, the loop ends early.
        while (headerEnd < 0 || reply.size() < headerEnd + 4 + body.size()) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            reply.append(buffer, got);
            // The separator is searched for only until it is first found.
            if (headerEnd < 0)
                headerEnd = reply.indexOf("\r\n\r\n");
        }
        benchmark::DoNotOptimize(reply.data());
    }
    ::close(fd);
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

} // namespace

int main(int argc, char **argv)
{
    // The application exists before any benchmark creates the Qt-based client and lobby.
    QCoreApplication app(argc, argv);
    // A fixed count, for counting instructions per request under valgrind:
    // the difference between two counts cancels what the start costs.
    const int iterations = qEnvironmentVariableIntValue("BENCH_ITERATIONS");
    // Registering at run time instead of through the macro lets an iteration count from the
    // environment apply. Zero or unset leaves the library to choose the count.
    const auto add = [iterations](const char *name, void (*function)(benchmark::State &)) {
        benchmark::internal::Benchmark *benchmark = benchmark::RegisterBenchmark(name, function);
        benchmark->Unit(benchmark::kMicrosecond);
        if (iterations > 0)
            benchmark->Iterations(iterations);
        return benchmark;
    };
    // The sizes are 16 bytes and 1 MiB (1 << 20 = 1048576).
    add("BM_KeptConnection", BM_KeptConnection)->Arg(16)->Arg(1 << 20);
    add("BM_FreshConnection", BM_FreshConnection);
    add("BM_BareSocket", BM_BareSocket)->Arg(16)->Arg(1 << 20);
    // Initialize runs after registration so that command-line filters see all three benchmarks.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
