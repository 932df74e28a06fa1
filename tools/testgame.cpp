// skarnel-testgame: a stand-in for the real game, so that hosting and joining
// can be tried (and tested) without one. It accepts any arguments.
//
// When SKARNEL_TESTGAME_RECORD names a file, the game writes what it was
// given to that file, replacing it whole (written beside it, then renamed,
// so a reader never sees half a record). One fact per line:
//
//   pid:<process id>
//   sid:<session id>
//   cwd:<working folder>
//   arg:<argument>              one line per argument after the program name
//   fd:<number> <target>        one line per inherited descriptor other than 0, 1, 2
//
// With SKARNEL_TESTGAME_LISTEN (e.g. "7777/tcp", "7777/udp", or "7777" for
// both) it first opens that port on every address, as a game server does, so
// that players from outside reach it through a router: TCP connections are
// accepted and closed at once, each UDP datagram is sent back to its sender.
// The record is written once the port is open; a port it cannot open ends it
// with 3.
//
// It then runs until SIGTERM or SIGINT arrives, until the file named by
// SKARNEL_TESTGAME_STOP_FILE exists, or until SKARNEL_TESTGAME_SECONDS
// (a decimal number) have passed, whichever comes first, and exits with 0.
// With none of them set it runs until a signal.

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/UniqueFd.h"
#include "tools/ListenPort.h"

namespace {

std::vector<std::string> inheritedDescriptors()
{
    std::vector<std::string> lines;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return lines;
    const int listing = dirfd(dir);
    while (const dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd <= 2 || fd == listing)
            continue;
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        char target[4096];
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        target[length > 0 ? length : 0] = '\0';
        lines.push_back("fd:" + std::to_string(fd) + " " + target);
    }
    closedir(dir);
    return lines;
}

bool writeRecord(const char *path, int argc, char **argv, const std::vector<std::string> &inherited)
{
    std::string text;
    text += "pid:" + std::to_string(getpid()) + "\n";
    text += "sid:" + std::to_string(getsid(0)) + "\n";
    char cwd[4096];
    text += std::string("cwd:") + (getcwd(cwd, sizeof cwd) ? cwd : "") + "\n";
    for (int i = 1; i < argc; ++i)
        text += std::string("arg:") + argv[i] + "\n";
    for (const std::string &line : inherited)
        text += line + "\n";

    const std::string temporary = std::string(path) + ".part" + std::to_string(getpid());
    UniqueFd fd(open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (!fd)
        return false;
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd.get(), text.data() + written, text.size() - written);
        if (n <= 0) {
            fd.reset();
            unlink(temporary.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    fd.reset();
    return rename(temporary.c_str(), path) == 0;
}

const char *nonEmptyEnv(const char *name)
{
    const char *value = std::getenv(name);
    return value && *value ? value : nullptr;
}

// A socket of `type` bound to `port` on every address: IPv6 and IPv4 on one
// socket where the system has IPv6, IPv4 alone where it has not.
UniqueFd openPort(int type, std::uint16_t port)
{
    UniqueFd socket(::socket(AF_INET6, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (socket.isValid()) {
        const int no = 0;
        const int yes = 1;
        ::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in6 any {};
        any.sin6_family = AF_INET6;
        any.sin6_port = htons(port);
        any.sin6_addr = in6addr_any;
        if (::bind(socket.get(), reinterpret_cast<const sockaddr *>(&any), sizeof any) != 0)
            return {};
    } else {
        socket.reset(::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket.isValid())
            return {};
        const int yes = 1;
        ::setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in any {};
        any.sin_family = AF_INET;
        any.sin_port = htons(port);
        any.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(socket.get(), reinterpret_cast<const sockaddr *>(&any), sizeof any) != 0)
            return {};
    }
    if (type == SOCK_STREAM && ::listen(socket.get(), 16) != 0)
        return {};
    return socket;
}

// What a player's arrival gets: a TCP connection is taken and closed, a
// datagram goes back to where it came from.
void answerPlayers(int tcp, int udp)
{
    while (tcp >= 0) {
        const UniqueFd player(::accept4(tcp, nullptr, nullptr, SOCK_CLOEXEC));
        if (!player)
            break;
    }
    while (udp >= 0) {
        char datagram[2048];
        sockaddr_storage sender {};
        socklen_t size = sizeof sender;
        const ssize_t got = ::recvfrom(
            udp, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr *>(&sender), &size);
        if (got < 0)
            break;
        ::sendto(udp, datagram, static_cast<size_t>(got), 0,
            reinterpret_cast<const sockaddr *>(&sender), size);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // Before this program opens any of its own.
    const std::vector<std::string> inherited = inheritedDescriptors();

    // Block the ending signals first so that one arriving during start-up
    // is not lost but picked up by the wait below.
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGINT);
    sigprocmask(SIG_BLOCK, &ending, nullptr);
    const UniqueFd endingSignals(signalfd(-1, &ending, SFD_CLOEXEC | SFD_NONBLOCK));

    UniqueFd tcp;
    UniqueFd udp;
    if (const char *listen = nonEmptyEnv("SKARNEL_TESTGAME_LISTEN")) {
        const std::optional<ListenPort> port = ListenPort::fromText(listen);
        if (!port) {
            std::fprintf(stderr, "skarnel-testgame: not a port to listen on: %s\n", listen);
            return 2;
        }
        if (port->tcp)
            tcp = openPort(SOCK_STREAM, port->number);
        if (port->udp)
            udp = openPort(SOCK_DGRAM, port->number);
        if ((port->tcp && !tcp) || (port->udp && !udp)) {
            std::perror("skarnel-testgame: cannot open the port");
            return 3;
        }
    }

    if (const char *record = nonEmptyEnv("SKARNEL_TESTGAME_RECORD")) {
        if (!writeRecord(record, argc, argv, inherited)) {
            std::perror("skarnel-testgame: cannot write the record");
            return 2;
        }
    }

    std::string shown;
    for (int i = 1; i < argc; ++i)
        shown += std::string(i > 1 ? " " : "") + argv[i];
    std::printf("test game running with: %s\n", shown.c_str());
    std::fflush(stdout);

    const char *stopFile = nonEmptyEnv("SKARNEL_TESTGAME_STOP_FILE");
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (const char *seconds = nonEmptyEnv("SKARNEL_TESTGAME_SECONDS")) {
        const double value = std::strtod(seconds, nullptr);
        deadline = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(value > 0 ? value : 0));
    }

    for (;;) {
        struct stat info;
        if (stopFile && stat(stopFile, &info) == 0)
            break;
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            break;
        // Short slices keep the stop file and the deadline noticed promptly.
        // poll() passes over the ports not opened (-1).
        std::array<pollfd, 3> events { { { endingSignals.get(), POLLIN, 0 },
            { tcp.get(), POLLIN, 0 }, { udp.get(), POLLIN, 0 } } };
        if (::poll(events.data(), events.size(), 20) > 0) {
            if (events[0].revents != 0)
                break;
            answerPlayers(tcp.get(), udp.get());
        }
        const timespec now { 0, 0 };
        if (!endingSignals && sigtimedwait(&ending, nullptr, &now) > 0)
            break;
    }
    return 0;
}
