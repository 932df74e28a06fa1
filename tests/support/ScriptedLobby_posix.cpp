#include "ScriptedLobby.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

quint16 unusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), length);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

ScriptedLobby::ScriptedLobby()
{
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    const int listenFd = int(m_listenFd);
    if (listenFd < 0 || ::bind(listenFd, reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::listen(listenFd, 16) != 0
        || ::getsockname(listenFd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("scripted lobby: cannot listen on 127.0.0.1");
    m_port = ntohs(address.sin_port);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { serve(); });
}

ScriptedLobby::~ScriptedLobby()
{
    m_stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(int(m_wakeFd), &one, sizeof one);
    m_thread.join();
    ::close(int(m_wakeFd));
    ::close(int(m_listenFd));
}

bool ScriptedLobby::waitReadable(qintptr fd, int timeoutMs) const
{
    pollfd fds[2] = { { int(fd), POLLIN, 0 }, { int(m_wakeFd), POLLIN, 0 } };
    const int ready = ::poll(fds, 2, timeoutMs);
    return ready > 0 && !m_stopping && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
}

void ScriptedLobby::serve()
{
    while (!m_stopping) {
        if (!waitReadable(m_listenFd, -1))
            continue;
        const int fd = ::accept4(int(m_listenFd), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        ++m_connections;
        serveConnection(fd);
        ::close(fd);
        ++m_closed;
    }
}

void ScriptedLobby::serveConnection(qintptr socket)
{
    const int fd = int(socket);
    QByteArray pending;
    while (!m_stopping) {
        // Read one request: a GET has no body, so it ends at the empty line.
        qsizetype end;
        while ((end = pending.indexOf("\r\n\r\n")) < 0) {
            if (!waitReadable(fd, -1))
                return;
            char buffer[4096];
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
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
                if (::recv(fd, buffer, sizeof buffer, 0) <= 0)
                    return;
            }
            return;
        }
        if (reply.delay.count() > 0) {
            pollfd wake { int(m_wakeFd), POLLIN, 0 };
            ::poll(&wake, 1, int(reply.delay.count()));
        }
        if (reply.reset) {
            linger abort { 1, 0 };
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
            return;
        }
        qsizetype sent = 0;
        while (sent < reply.bytes.size()) {
            const ssize_t n = ::send(fd, reply.bytes.constData() + sent,
                size_t(reply.bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return;
            sent += n;
        }
        if (!reply.keepOpen)
            return;
    }
}
