/*
 * Adapts an IcmpSocket to the IcmpEcho service. A read notifier emits ready() whenever a reply may
 * be waiting. A write notifier, enabled only by watchWritable() after a Busy send, emits ready()
 * once and then switches itself off. send turns the socket's errno into Sent, Busy or Failed, and
 * read copies the socket's reply across. open prefers the unprivileged datagram socket and falls
 * back to a raw one.
 */
#include "probe/IcmpEcho_posix.h"

#include <cerrno>

#include <QSocketNotifier>

namespace {

class SocketEcho final : public IcmpEcho
{
public:
    SocketEcho(IcmpSocket socket, QObject *parent)
        : IcmpEcho(parent)
        , m_socket(std::move(socket))
        , m_readable(m_socket.fd(), QSocketNotifier::Read)
        , m_writable(m_socket.fd(), QSocketNotifier::Write)
    {
        // A socket is nearly always writable, so an enabled write notifier would fire without
        // pause; only a Busy send turns it on.
        m_writable.setEnabled(false);
        connect(&m_readable, &QSocketNotifier::activated, this, &IcmpEcho::ready);
        connect(&m_writable, &QSocketNotifier::activated, this, [this] {
            // Switched off before emitting so that each watchWritable() yields one ready(), even
            // if a slot sends again.
            m_writable.setEnabled(false);
            emit ready();
        });
    }

    ~SocketEcho() override
    {
        // The notifiers must let go of the descriptor before it is closed.
        m_readable.setEnabled(false);
        m_writable.setEnabled(false);
    }

    SendResult send(const Ipv4Address &to, quint16 sequence) override
    {
        const int error = m_socket.sendEcho(to, sequence);
        if (error == 0)
            return SendResult::Sent;
        // EAGAIN or EWOULDBLOCK means the send buffer is full, so the caller retries after
        // ready(); any other errno gives up on this echo.
        return error == EAGAIN || error == EWOULDBLOCK ? SendResult::Busy : SendResult::Failed;
    }

    Reply read() override
    {
        const IcmpSocket::Reply got = m_socket.readReply();
        Reply reply;
        switch (got.status) {
        case IcmpSocket::Reply::Status::Empty:
            return reply;
        case IcmpSocket::Reply::Status::Ignored:
            reply.status = Reply::Status::Ignored;
            return reply;
        case IcmpSocket::Reply::Status::Echo:
            reply.status = Reply::Status::Echo;
            break;
        }
        reply.from = got.from;
        reply.sequence = got.sequence;
        reply.receivedAt = got.receivedAt;
        return reply;
    }

    void watchWritable() override { m_writable.setEnabled(true); }

private:
    IcmpSocket m_socket;
    QSocketNotifier m_readable;
    QSocketNotifier m_writable;
};

} // namespace

std::unique_ptr<IcmpEcho> icmpEchoOver(IcmpSocket socket, QObject *parent)
{
    return std::make_unique<SocketEcho>(std::move(socket), parent);
}

IcmpEcho::DeadlineTiming IcmpEcho::deadlineTiming() noexcept
{
    // Here deadlines use precise timers and need no minimum wait.
    return { Qt::PreciseTimer, std::chrono::milliseconds(0) };
}

std::unique_ptr<IcmpEcho> IcmpEcho::open(QObject *parent)
{
    auto socket = IcmpSocket::openAny();
    if (!socket)
        return nullptr;
    return icmpEchoOver(std::move(*socket), parent);
}
