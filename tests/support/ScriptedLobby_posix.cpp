/*
 * Gives ScriptedLobby its Linux sockets: blocking poll, accept4, recv and send calls. An eventfd
 * is written once by the destructor, so every poll that includes it wakes in any thread and sees
 * m_stopping. The eventfd is never read, so it stays readable after that and later waits and
 * pauses return at once.
 */
#include "tests/support/ScriptedLobby.h"

#include <cerrno>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "common/UniqueFd.h"

namespace {

// A TCP socket bound to a free port of 127.0.0.1; `address` tells the port.
UniqueFd loopbackSocket(sockaddr_in &address)
{
    // The zeroed port lets bind pick a free one, and getsockname reads the chosen port back into
    // address.
    UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!socket || ::bind(socket.get(), reinterpret_cast<sockaddr *>(&address), length) != 0
        || ::getsockname(socket.get(), reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("scripted lobby: cannot bind a port of 127.0.0.1");
    return socket;
}

} // namespace

quint16 unusedLoopbackPort()
{
    sockaddr_in address;
    // The returned socket is discarded at once and never listens, so connecting to the port is
    // refused.
    loopbackSocket(address);
    return ntohs(address.sin_port);
}

ScriptedLobby::ScriptedLobby()
{
    sockaddr_in address;
    UniqueFd listening = loopbackSocket(address);
    if (::listen(listening.get(), 16) != 0)
        throw std::runtime_error("scripted lobby: cannot listen on 127.0.0.1");
    // From here the raw descriptor belongs to the lobby, and the destructor closes it.
    m_listenFd = listening.release();
    m_port = ntohs(address.sin_port);
    m_wakeFd = ::eventfd(0, EFD_CLOEXEC);
    m_thread = std::thread([this] { serve(); });
}

ScriptedLobby::~ScriptedLobby()
{
    // Set before the eventfd is written, so every thread that wakes sees it.
    m_stopping = true;
    const uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(int(m_wakeFd), &one, sizeof one);
    // The serving thread is joined first, so no connection thread is added to the vector while it
    // is walked.
    m_thread.join();
    for (std::thread &connection : m_connectionThreads)
        connection.join();
    ::close(int(m_wakeFd));
    ::close(int(m_listenFd));
}

bool ScriptedLobby::waitReadable(qintptr fd, int timeoutMs) const
{
    pollfd fds[2] = { { int(fd), POLLIN, 0 }, { int(m_wakeFd), POLLIN, 0 } };
    const int ready = ::poll(fds, 2, timeoutMs);
    // A wake by the eventfd alone, an error or a timeout gives false. POLLHUP and POLLERR count as
    // readable so that recv can report the closed client.
    return ready > 0 && !m_stopping && (fds[0].revents & (POLLIN | POLLHUP | POLLERR));
}

bool ScriptedLobby::waitWritable(qintptr fd) const
{
    pollfd fds[2] = { { int(fd), POLLOUT, 0 }, { int(m_wakeFd), POLLIN, 0 } };
    const int ready = ::poll(fds, 2, -1);
    return ready > 0 && !m_stopping && (fds[0].revents & POLLOUT);
}

bool ScriptedLobby::pause(std::chrono::milliseconds duration) const
{
    pollfd wake { int(m_wakeFd), POLLIN, 0 };
    ::poll(&wake, 1, int(duration.count()));
    return !m_stopping;
}

qintptr ScriptedLobby::acceptConnection() const
{
    return ::accept4(int(m_listenFd), nullptr, nullptr, SOCK_CLOEXEC);
}

qint64 ScriptedLobby::receive(qintptr fd, char *buffer, qint64 size) const
{
    return ::recv(int(fd), buffer, size_t(size), 0);
}

qint64 ScriptedLobby::sendSome(qintptr fd, const char *data, qint64 size) const
{
    // MSG_NOSIGNAL makes a closed client give an error instead of SIGPIPE; MSG_DONTWAIT turns a
    // full buffer into EAGAIN, reported as 0.
    const ssize_t n = ::send(int(fd), data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return 0;
    return n > 0 ? n : -1;
}

void ScriptedLobby::abortConnection(qintptr fd) const
{
    // l_onoff 1 with l_linger 0 makes the later close reset the connection instead of ending it
    // normally.
    linger abort { 1, 0 };
    ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

void ScriptedLobby::closeConnection(qintptr fd) const
{
    ::close(int(fd));
}
