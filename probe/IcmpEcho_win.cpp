#include "IcmpEcho.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <ipexport.h>
#include <icmpapi.h>
// clang-format on

#include <array>
#include <cstring>
#include <deque>
#include <list>

#include <QWinEventNotifier>

namespace {

// An ICMP_ECHO_REPLY, our payload, the room the documentation asks for
// (8 bytes and an IO_STATUS_BLOCK) and slack for options.
constexpr DWORD ReplyBufferBytes = 256;
constexpr std::array<char, 8> Payload { 'S', 'k', 'a', 'r', 'n', 'e', 'l', '!' };
// The system gives up on an echo a little after PingBatch does, so that the
// batch, not the system, decides what counts as too late.
constexpr DWORD EchoTimeoutMs = DWORD(PingTimeout.count()) + 500;

struct EventCloser
{
    void operator()(HANDLE event) const noexcept { ::CloseHandle(event); }
};
using UniqueEvent = std::unique_ptr<void, EventCloser>;

// One echo on its way. The system writes into `buffer` until `event` is
// signalled, so neither may go before that.
struct Pending
{
    quint16 sequence = 0;
    Ipv4Address to {};
    std::chrono::system_clock::time_point sentAt;
    UniqueEvent event;
    std::array<unsigned char, ReplyBufferBytes> buffer {};
    std::unique_ptr<QWinEventNotifier> notifier;
};

class HelperEcho final : public IcmpEcho
{
public:
    HelperEcho(HANDLE handle, QObject *parent)
        : IcmpEcho(parent)
        , m_handle(handle)
    { }

    ~HelperEcho() override
    {
        // Closing the handle cancels the echoes still out; the system still
        // signals their events, and only then may their buffers go.
        ::IcmpCloseHandle(m_handle);
        std::vector<HANDLE> events;
        for (Pending &pending : m_pending) {
            pending.notifier->setEnabled(false);
            events.push_back(pending.event.get());
        }
        bool settled = true;
        for (std::size_t first = 0; first < events.size(); first += MAXIMUM_WAIT_OBJECTS) {
            const DWORD count
                = DWORD(std::min<std::size_t>(MAXIMUM_WAIT_OBJECTS, events.size() - first));
            if (::WaitForMultipleObjects(count, events.data() + first, TRUE, EchoTimeoutMs)
                != WAIT_OBJECT_0)
                settled = false;
        }
        if (!settled) {
            // Better a few hundred bytes kept than a buffer written after it was freed.
            for (Pending &pending : m_pending) {
                pending.notifier.release();
                pending.event.release();
            }
            new std::list<Pending>(std::move(m_pending));
        }
    }

    SendResult send(const Ipv4Address &to, quint16 sequence) override
    {
        UniqueEvent event(::CreateEventW(nullptr, TRUE, FALSE, nullptr));
        if (!event)
            return SendResult::Failed;
        Pending &pending = m_pending.emplace_back();
        pending.sequence = sequence;
        pending.to = to;
        pending.sentAt = std::chrono::system_clock::now();
        pending.event = std::move(event);
        IPAddr address;
        std::memcpy(&address, to.data(), sizeof address); // both in network order
        const DWORD result = ::IcmpSendEcho2(m_handle, pending.event.get(), nullptr, nullptr,
            address, const_cast<char *>(Payload.data()), WORD(Payload.size()), nullptr,
            pending.buffer.data(), DWORD(pending.buffer.size()), EchoTimeoutMs);
        if (result == 0 && ::GetLastError() != ERROR_IO_PENDING) {
            m_pending.pop_back();
            return SendResult::Failed;
        }
        // Answered at once or not, the event tells when the buffer is ours.
        auto it = std::prev(m_pending.end());
        pending.notifier = std::make_unique<QWinEventNotifier>(pending.event.get());
        connect(pending.notifier.get(), &QWinEventNotifier::activated, this,
            [this, it] { collect(it); });
        return SendResult::Sent;
    }

    Reply read() override
    {
        if (m_replies.empty())
            return {};
        const Reply reply = m_replies.front();
        m_replies.pop_front();
        return reply;
    }

    // Each echo has its own buffer: sending is never held up.
    void watchWritable() override { }

private:
    void collect(std::list<Pending>::iterator it)
    {
        Reply reply;
        reply.status = Reply::Status::Ignored;
        reply.sequence = it->sequence;
        const DWORD count = ::IcmpParseReplies(it->buffer.data(), DWORD(it->buffer.size()));
        if (count > 0) {
            ICMP_ECHO_REPLY echo;
            std::memcpy(&echo, it->buffer.data(), sizeof echo);
            if (echo.Status == IP_SUCCESS) {
                reply.status = Reply::Status::Echo;
                std::memcpy(reply.from.data(), &echo.Address, reply.from.size());
                // The system's own round trip, so a late read still shows the echo's time.
                reply.receivedAt = it->sentAt + std::chrono::milliseconds(echo.RoundTripTime);
            }
        }
        // The notifier is inside its own signal: let the event loop delete it.
        it->notifier->setEnabled(false);
        it->notifier.release()->deleteLater();
        m_pending.erase(it);
        m_replies.push_back(reply);
        emit ready();
    }

    HANDLE m_handle;
    std::list<Pending> m_pending;
    std::deque<Reply> m_replies;
};

} // namespace

std::unique_ptr<IcmpEcho> IcmpEcho::open(QObject *parent)
{
    const HANDLE handle = ::IcmpCreateFile();
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    return std::make_unique<HelperEcho>(handle, parent);
}
