#include "ScriptedLobby.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <stdexcept>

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
        return INVALID_SOCKET;
    }
    return socket;
}

} // namespace

quint16 unusedLoopbackPort()
{
    sockaddr_in address;
    const SOCKET socket = loopbackSocket(address);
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
    m_stopping = true;
    m_thread.join();
    ::closesocket(SOCKET(m_listenFd));
}

bool ScriptedLobby::waitReadable(qintptr fd, int timeoutMs) const
{
    for (int waited = 0; !m_stopping && (timeoutMs < 0 || waited < timeoutMs);
         waited += WakeSliceMs) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(SOCKET(fd), &readable);
        const int slice = timeoutMs < 0 ? WakeSliceMs : std::min(WakeSliceMs, timeoutMs - waited);
        timeval wait { 0, slice * 1000 };
        const int ready = ::select(0, &readable, nullptr, nullptr, &wait);
        if (ready < 0)
            return false;
        if (ready > 0)
            return !m_stopping;
    }
    return false;
}

void ScriptedLobby::serve()
{
    while (!m_stopping) {
        if (!waitReadable(m_listenFd, -1))
            continue;
        const SOCKET socket = ::accept(SOCKET(m_listenFd), nullptr, nullptr);
        if (socket == INVALID_SOCKET)
            continue;
        ++m_connections;
        serveConnection(qintptr(socket));
        ::closesocket(socket);
        ++m_closed;
    }
}

void ScriptedLobby::serveConnection(qintptr fd)
{
    const auto socket = SOCKET(fd);
    QByteArray pending;
    while (!m_stopping) {
        // Read one request: a GET has no body, so it ends at the empty line.
        qsizetype end;
        while ((end = pending.indexOf("\r\n\r\n")) < 0) {
            if (!waitReadable(fd, -1))
                return;
            char buffer[4096];
            const int got = ::recv(socket, buffer, sizeof buffer, 0);
            if (got <= 0)
                return;
            pending.append(buffer, got);
        }
        const QByteArray request = pending.left(end + 4);
        pending.remove(0, end + 4);
        const ScriptedReply reply = replyFor(request);

        if (reply.stall) {
            // Answer nothing; return once the client closes or the server stops.
            while (waitReadable(fd, -1)) {
                char buffer[256];
                if (::recv(socket, buffer, sizeof buffer, 0) <= 0)
                    return;
            }
            return;
        }
        if (reply.delay.count() > 0) {
            for (auto left = reply.delay.count(); left > 0 && !m_stopping; left -= WakeSliceMs)
                ::Sleep(DWORD(std::min<qint64>(left, WakeSliceMs)));
        }
        if (reply.reset) {
            const linger abort { 1, 0 };
            ::setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&abort),
                sizeof abort);
            return;
        }
        qsizetype sent = 0;
        while (sent < reply.bytes.size()) {
            const int n
                = ::send(socket, reply.bytes.constData() + sent, int(reply.bytes.size() - sent), 0);
            if (n <= 0)
                return;
            sent += n;
        }
        if (!reply.keepOpen)
            return;
    }
}
