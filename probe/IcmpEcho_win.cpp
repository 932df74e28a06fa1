#include "probe/IcmpEcho.h"

// The ICMP helper headers need Windows Sockets 2 and windows.h first, in this order.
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
#include <utility>

#include <QTimer>
#include <QWinEventNotifier>

#include "common/UniqueHandle.h"

namespace {

// An ICMP_ECHO_REPLY, our payload, the room the documentation asks for
// (8 bytes and an IO_STATUS_BLOCK) and slack for options.
constexpr DWORD ReplyBufferBytes = 256;
constexpr std::array<char, 8> Payload { 'S', 'k', 'a', 'r', 'n', 'e', 'l', '!' };
// The system gives up on an echo a little after PingBatch does, so that the
// batch, not the system, decides what counts as too late.
constexpr DWORD EchoTimeoutMs = DWORD(PingTimeout.count()) + 500;
// How often the echoes out are looked over besides the oldest one's event.
// Above 20 ms: Qt serves shorter timers from winmm's timer thread, whose end
// can crash the process under Wine.
constexpr int SweepIntervalMs = 30;

// The ICMP helper's handle, given back with IcmpCloseHandle.
struct CloseIcmpHandle
{
    void operator()(HANDLE handle) const noexcept { ::IcmpCloseHandle(handle); }
};
using IcmpHandle = BasicUniqueHandle<CloseIcmpHandle>;

// One echo on its way: its event and the buffer the system writes the reply
// into. Both must stay until the system has signalled the event, even after
// the echo was cancelled.
struct Echo
{
    Echo()
        : event(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
    { }
    Q_DISABLE_COPY_MOVE(Echo)

    bool isDone() const { return ::WaitForSingleObject(event.get(), 0) == WAIT_OBJECT_0; }

    UniqueHandle event;
    quint16 sequence = 0;
    std::chrono::system_clock::time_point sentAt;
    std::array<unsigned char, ReplyBufferBytes> buffer {};
};

// Echoes cancelled while still out, freed once the system is done with them.
std::list<Echo> &abandonedEchoes()
{
    static auto *echoes
        = new std::list<Echo>(); // never destroyed: nothing may write into freed memory at exit
    return *echoes;
}

// Every echo gets an event of its own. One QWinEventNotifier watches the
// oldest echo still out, and every wake-up (and every read) collects all
// echoes whose event is set, without waiting: Wine's thread pool, which
// QWinEventNotifier is built on, breaks when many of its waits fire at once.
// A silent host's echo may be the oldest for a whole time-out, so a short
// timer also collects the later ones while any echo is out.
class HelperEcho final : public IcmpEcho
{
public:
    HelperEcho(IcmpHandle handle, QObject *parent)
        : IcmpEcho(parent)
        , m_handle(std::move(handle))
    {
        m_notifier.setEnabled(false);
        connect(&m_notifier, &QWinEventNotifier::activated, this, &HelperEcho::collectAndTell);
        m_sweep.setInterval(SweepIntervalMs);
        connect(&m_sweep, &QTimer::timeout, this, &HelperEcho::collectAndTell);
    }

    ~HelperEcho() override
    {
        m_notifier.setEnabled(false);
        m_sweep.stop();
        // Cancels the echoes still out; the system still signals each, and
        // only then may its buffer go.
        m_handle.reset();
        auto &abandoned = abandonedEchoes();
        abandoned.splice(abandoned.end(), m_out);
    }

    SendResult send(const Ipv4Address &to, quint16 sequence) override
    {
        auto &abandoned = abandonedEchoes();
        abandoned.remove_if([](const Echo &echo) { return echo.isDone(); });

        Echo &echo = m_out.emplace_back();
        if (!echo.event) {
            m_out.pop_back();
            return SendResult::Failed;
        }
        echo.sequence = sequence;
        echo.sentAt = std::chrono::system_clock::now();
        IPAddr address;
        std::memcpy(&address, to.data(), sizeof address); // both in network order
        const DWORD result = ::IcmpSendEcho2(m_handle.get(), echo.event.get(), nullptr, nullptr,
            address, const_cast<char *>(Payload.data()), WORD(Payload.size()), nullptr,
            echo.buffer.data(), ReplyBufferBytes, EchoTimeoutMs);
        if (result == 0 && ::GetLastError() != ERROR_IO_PENDING) {
            m_out.pop_back();
            return SendResult::Failed;
        }
        // Answered at once or not, the event tells when the buffer is ours.
        if (m_out.size() == 1)
            watchOldest();
        return SendResult::Sent;
    }

    Reply read() override
    {
        // One pass over the echoes out per queue emptied, not one per read.
        if (m_replies.empty())
            collectDone();
        if (m_replies.empty())
            return {};
        const Reply reply = m_replies.front();
        m_replies.pop_front();
        return reply;
    }

    // Each echo has its own buffer: sending is never held up.
    void watchWritable() override { }

private:
    void collectAndTell()
    {
        if (collectDone())
            emit ready();
    }

    // True when a reply was added.
    bool collectDone()
    {
        bool added = false;
        for (auto it = m_out.begin(); it != m_out.end();) {
            if (!it->isDone()) {
                ++it;
                continue;
            }
            m_replies.push_back(parse(*it));
            it = m_out.erase(it);
            added = true;
        }
        watchOldest();
        return added;
    }

    void watchOldest()
    {
        if (m_out.empty()) {
            m_notifier.setEnabled(false);
            m_sweep.stop();
            return;
        }
        if (!m_sweep.isActive())
            m_sweep.start();
        if (m_notifier.handle() != m_out.front().event.get()) {
            m_notifier.setEnabled(false);
            m_notifier.setHandle(m_out.front().event.get());
        }
        m_notifier.setEnabled(true);
    }

    static Reply parse(Echo &echo)
    {
        Reply reply;
        reply.status = Reply::Status::Ignored;
        reply.sequence = echo.sequence;
        if (::IcmpParseReplies(echo.buffer.data(), ReplyBufferBytes) == 0)
            return reply;
        ICMP_ECHO_REPLY answer;
        std::memcpy(&answer, echo.buffer.data(), sizeof answer);
        if (answer.Status != IP_SUCCESS)
            return reply;
        reply.status = Reply::Status::Echo;
        std::memcpy(reply.from.data(), &answer.Address, reply.from.size());
        // The system's own round trip, so a late read still shows the echo's time.
        reply.receivedAt = echo.sentAt + std::chrono::milliseconds(answer.RoundTripTime);
        return reply;
    }

    IcmpHandle m_handle;
    std::list<Echo> m_out; // in send order
    std::deque<Reply> m_replies;
    QWinEventNotifier m_notifier;
    QTimer m_sweep;
};

} // namespace

// Qt on Windows serves precise timers, and any of 20 ms or less, from winmm's
// timer thread, whose end can crash the process under Wine. Here the
// deadlines use the system's own timers and wait a little longer instead: a
// deadline that fires late only reports a missing echo late.
IcmpEcho::DeadlineTiming IcmpEcho::deadlineTiming() noexcept
{
    return { Qt::CoarseTimer, std::chrono::milliseconds(21) };
}

std::unique_ptr<IcmpEcho> IcmpEcho::open(QObject *parent)
{
    IcmpHandle handle(::IcmpCreateFile());
    if (!handle)
        return nullptr;
    return std::make_unique<HelperEcho>(std::move(handle), parent);
}
