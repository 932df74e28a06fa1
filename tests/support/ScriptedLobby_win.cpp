/*
 * Gives ScriptedLobby its Windows Sockets. No handle here can wake a blocked call, so every wait
 * is a loop of select or Sleep in slices of WakeSliceMs, with m_stopping checked between slices; a
 * stop is noticed within about one slice. Winsock is started by the first socket made and cleaned
 * up when the program exits.
 */
#include "tests/support/ScriptedLobby.h"

#include <algorithm>
#include <stdexcept>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace {

// The serving thread looks at m_stopping this often while it waits.
constexpr int WakeSliceMs = 20;

struct WinsockUser
{
    WinsockUser()
    {
        WSADATA data;
        ::WSAStartup(MAKEWORD(2, 2), &data);
    }
    ~WinsockUser() { ::WSACleanup(); }
};

SOCKET loopbackSocket(sockaddr_in &address)
{
    // A function-local static, so WSAStartup runs on the first call only and WSACleanup at exit.
    static WinsockUser winsock;
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (socket == INVALID_SOCKET
        || ::bind(socket, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::getsockname(socket, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        if (socket != INVALID_SOCKET)
            ::closesocket(socket);
        // The socket has already been closed on failure; each caller turns INVALID_SOCKET into an
        // exception.
        return INVALID_SOCKET;
    }
    return socket;
}

} // namespace

quint16 unusedLoopbackPort()
{
    sockaddr_in address;
    const SOCKET socket = loopbackSocket(address);
    if (socket == INVALID_SOCKET)
        throw std::runtime_error("scripted lobby: cannot bind a port of 127.0.0.1");
    ::closesocket(socket);
    return ntohs(address.sin_port);
}

ScriptedLobby::ScriptedLobby()
{
    sockaddr_in address;
    const SOCKET socket = loopbackSocket(address);
    if (socket == INVALID_SOCKET || ::listen(socket, 16) != 0)
        throw std::runtime_error("scripted lobby: cannot listen on 127.0.0.1");
    m_listenFd = qintptr(socket);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

ScriptedLobby::~ScriptedLobby()
{
    // No wake is sent: the serving thread's waitReadable sees the flag within one slice and
    // returns.
    m_stopping = true;
    m_thread.join();
    for (std::thread &connection : m_connectionThreads)
        connection.join();
    ::closesocket(SOCKET(m_listenFd));
}

bool ScriptedLobby::waitReadable(qintptr fd, int timeoutMs) const
{
    // With timeoutMs -1 the loop runs until the socket is ready or the lobby stops. A timeout of
    // 50 waits slices of 20, 20 and 10, and a timeout of 0 does not wait at all and gives false.
    for (int waited = 0; !m_stopping && (timeoutMs < 0 || waited < timeoutMs);
         waited += WakeSliceMs) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(SOCKET(fd), &readable);
        const int slice = timeoutMs < 0 ? WakeSliceMs : std::min(WakeSliceMs, timeoutMs - waited);
        // timeval takes microseconds, so a 20 ms slice is 20000.
        timeval wait { 0, slice * 1000 };
        // Winsock ignores select's first argument.
        const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
        if (ready < 0)
            return false;
        if (ready > 0)
            return !m_stopping;
    }
    return false;
}

bool ScriptedLobby::waitWritable(qintptr fd) const
{
    while (!m_stopping) {
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(SOCKET(fd), &writable);
        timeval wait { 0, WakeSliceMs * 1000 };
        const int ready = ::select(0, nullptr, &writable, nullptr, &wait);
        if (ready < 0)
            return false;
        if (ready > 0)
            return !m_stopping;
    }
    return false;
}

bool ScriptedLobby::pause(std::chrono::milliseconds duration) const
{
    // A 50 ms pause sleeps 20, 20 and then 10 ms, and stops early once m_stopping is set.
    for (auto left = duration.count(); left > 0 && !m_stopping; left -= WakeSliceMs)
        ::Sleep(DWORD(std::min<qint64>(left, WakeSliceMs)));
    return !m_stopping;
}

qintptr ScriptedLobby::acceptConnection() const
{
    const SOCKET socket = ::accept(SOCKET(m_listenFd), nullptr, nullptr);
    return socket == INVALID_SOCKET ? -1 : qintptr(socket);
}

qint64 ScriptedLobby::receive(qintptr fd, char *buffer, qint64 size) const
{
    return ::recv(SOCKET(fd), buffer, int(size), 0);
}

qint64 ScriptedLobby::sendSome(qintptr fd, const char *data, qint64 size) const
{
    // Only after select() said writable: a blocking send of what fits.
    const int n = ::send(SOCKET(fd), data, int(std::min<qint64>(size, 64 * 1024)), 0);
    // SOCKET_ERROR and 0 both count as a client that has gone.
    return n > 0 ? n : -1;
}

void ScriptedLobby::abortConnection(qintptr fd) const
{
    // l_onoff 1 with l_linger 0 makes closesocket reset the connection.
    const linger abort { 1, 0 };
    ::setsockopt(
        SOCKET(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abort), sizeof abort);
}

void ScriptedLobby::closeConnection(qintptr fd) const
{
    ::closesocket(SOCKET(fd));
}
