// skarnel-testgame for Windows: the same stand-in as testgame.cpp, for the
// Windows build and its tests under Wine. It records (UTF-8, one fact a line)
//
//   pid:<process id>
//   cwd:<working folder>
//   arg:<argument>              one line per argument after the program name
//
// to the file named by SKARNEL_TESTGAME_RECORD, replacing it whole. With
// SKARNEL_TESTGAME_LISTEN ("7777/tcp", "7777/udp", "7777" for both) it first
// opens that port on every address as testgame.cpp does (TCP accepted and
// closed, each datagram sent back; a port it cannot open ends it with 3). It
// then runs until the file named by SKARNEL_TESTGAME_STOP_FILE exists, until
// SKARNEL_TESTGAME_SECONDS have passed, or until it is ended, and exits with 0.
// The arguments are split from the command line by the C runtime's rules,
// as every Windows program splits them.

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come first.
#include <windows.h>

#include "common/UniqueHandle.h"
#include "tools/ListenPort.h"

namespace {

std::string utf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    const int size = ::WideCharToMultiByte(
        CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(size), '\0');
    ::WideCharToMultiByte(
        CP_UTF8, 0, text.data(), int(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

std::optional<std::wstring> environment(const wchar_t *name)
{
    const DWORD size = ::GetEnvironmentVariableW(name, nullptr, 0);
    if (size <= 1)
        return std::nullopt;
    std::wstring value(size, L'\0');
    value.resize(::GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

bool writeRecord(const std::wstring &path, int argc, wchar_t **argv)
{
    std::string text = "pid:" + std::to_string(::GetCurrentProcessId()) + "\n";
    wchar_t folder[MAX_PATH * 4];
    const DWORD length = ::GetCurrentDirectoryW(DWORD(std::size(folder)), folder);
    text += "cwd:" + utf8(std::wstring(folder, length)) + "\n";
    for (int i = 1; i < argc; ++i)
        text += "arg:" + utf8(argv[i]) + "\n";

    const std::wstring temporary = path + L".part" + std::to_wstring(::GetCurrentProcessId());
    bool ok = false;
    {
        const UniqueHandle file(::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
            return false;
        DWORD written = 0;
        ok = ::WriteFile(file.get(), text.data(), DWORD(text.size()), &written, nullptr)
            && written == text.size();
    } // closed before the rename
    if (!ok) {
        ::DeleteFileW(temporary.c_str());
        return false;
    }
    return ::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

// Owns one socket, as UniqueHandle owns a handle: Winsock's sockets are
// given back with closesocket, never CloseHandle.
class UniqueSocket final
{
public:
    UniqueSocket() noexcept = default;
    explicit UniqueSocket(SOCKET socket) noexcept
        : m_socket(socket)
    { }
    ~UniqueSocket() { reset(); }
    UniqueSocket(UniqueSocket &&other) noexcept
        : m_socket(std::exchange(other.m_socket, INVALID_SOCKET))
    { }
    UniqueSocket &operator=(UniqueSocket &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_socket, INVALID_SOCKET));
        return *this;
    }
    UniqueSocket(const UniqueSocket &) = delete;
    UniqueSocket &operator=(const UniqueSocket &) = delete;

    SOCKET get() const noexcept { return m_socket; }
    explicit operator bool() const noexcept { return m_socket != INVALID_SOCKET; }
    void reset(SOCKET socket = INVALID_SOCKET) noexcept
    {
        if (m_socket != INVALID_SOCKET)
            ::closesocket(m_socket);
        m_socket = socket;
    }

private:
    SOCKET m_socket = INVALID_SOCKET;
};

// A socket of `type` bound to `port` on every address: IPv6 and IPv4 on one
// socket where the system has IPv6, IPv4 alone where it has not.
UniqueSocket openPort(int type, std::uint16_t port)
{
    const int protocol = type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
    UniqueSocket socket(::socket(AF_INET6, type, protocol));
    if (socket) {
        const DWORD no = 0;
        ::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char *>(&no),
            sizeof no);
        sockaddr_in6 any {};
        any.sin6_family = AF_INET6;
        any.sin6_port = ::htons(port);
        any.sin6_addr = in6addr_any;
        if (::bind(socket.get(), reinterpret_cast<const sockaddr *>(&any), sizeof any) != 0)
            return {};
    } else {
        socket.reset(::socket(AF_INET, type, protocol));
        if (!socket)
            return {};
        sockaddr_in any {};
        any.sin_family = AF_INET;
        any.sin_port = ::htons(port);
        any.sin_addr.s_addr = ::htonl(INADDR_ANY);
        if (::bind(socket.get(), reinterpret_cast<const sockaddr *>(&any), sizeof any) != 0)
            return {};
    }
    if (type == SOCK_STREAM && ::listen(socket.get(), 16) != 0)
        return {};
    u_long nonBlocking = 1;
    if (::ioctlsocket(socket.get(), FIONBIO, &nonBlocking) != 0)
        return {};
    return socket;
}

// What a player's arrival gets: a TCP connection is taken and closed, a
// datagram goes back to where it came from.
void answerPlayers(const UniqueSocket &tcp, const UniqueSocket &udp)
{
    while (tcp) {
        const UniqueSocket player(::accept(tcp.get(), nullptr, nullptr));
        if (!player)
            break;
    }
    while (udp) {
        char datagram[2048];
        sockaddr_storage sender {};
        int size = sizeof sender;
        const int got = ::recvfrom(
            udp.get(), datagram, sizeof datagram, 0, reinterpret_cast<sockaddr *>(&sender), &size);
        if (got < 0)
            break;
        ::sendto(udp.get(), datagram, got, 0, reinterpret_cast<const sockaddr *>(&sender), size);
    }
}

// Winsock, started for the program's whole run.
class SocketLibrary final
{
public:
    SocketLibrary()
    {
        WSADATA data {};
        m_started = ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~SocketLibrary()
    {
        if (m_started)
            ::WSACleanup();
    }
    SocketLibrary(const SocketLibrary &) = delete;
    SocketLibrary &operator=(const SocketLibrary &) = delete;

private:
    bool m_started = false;
};

} // namespace

int wmain(int argc, wchar_t **argv)
{
    const SocketLibrary sockets;
    UniqueSocket tcp;
    UniqueSocket udp;
    if (const auto listen = environment(L"SKARNEL_TESTGAME_LISTEN")) {
        const std::optional<ListenPort> port = ListenPort::fromText(utf8(*listen));
        if (!port) {
            std::fprintf(
                stderr, "skarnel-testgame: not a port to listen on: %s\n", utf8(*listen).c_str());
            return 2;
        }
        if (port->tcp)
            tcp = openPort(SOCK_STREAM, port->number);
        if (port->udp)
            udp = openPort(SOCK_DGRAM, port->number);
        if ((port->tcp && !tcp) || (port->udp && !udp)) {
            std::fprintf(
                stderr, "skarnel-testgame: cannot open the port (%d)\n", ::WSAGetLastError());
            return 3;
        }
    }

    if (const auto record = environment(L"SKARNEL_TESTGAME_RECORD")) {
        if (!writeRecord(*record, argc, argv)) {
            std::fprintf(stderr, "skarnel-testgame: cannot write the record\n");
            return 2;
        }
    }
    std::string shown;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            shown += ' ';
        shown += utf8(argv[i]);
    }
    std::printf("test game running with: %s\n", shown.c_str());
    std::fflush(stdout);

    const auto stopFile = environment(L"SKARNEL_TESTGAME_STOP_FILE");
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (const auto seconds = environment(L"SKARNEL_TESTGAME_SECONDS")) {
        const double value = std::wcstod(seconds->c_str(), nullptr);
        deadline = std::chrono::steady_clock::now()
            + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(value > 0 ? value : 0));
    }
    for (;;) {
        if (stopFile && ::GetFileAttributesW(stopFile->c_str()) != INVALID_FILE_ATTRIBUTES)
            break;
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            break;
        // Short slices keep the stop file and the deadline noticed promptly.
        if (!tcp && !udp) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        std::array<WSAPOLLFD, 2> events {};
        ULONG count = 0;
        for (const UniqueSocket *socket : { &tcp, &udp }) {
            if (*socket)
                events.at(count++) = { socket->get(), POLLRDNORM, 0 };
        }
        if (::WSAPoll(events.data(), count, 20) > 0)
            answerPlayers(tcp, udp);
    }
    return 0;
}
