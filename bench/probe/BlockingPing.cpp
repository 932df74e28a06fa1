/*
 * Pings a list of hosts on the calling thread within a time budget. Resolution comes first, and
 * the budget counts against it. Echoes then go out with at most MaxEchoesInFlight outstanding,
 * each with its own sequence number. A hash map finds an outstanding echo by sequence, and a deque
 * kept in send order expires echoes after PingTimeout. Replies are matched by sequence and source
 * address. Hosts the budget cut off end with a default result.
 */
#include "bench/probe/BlockingPing.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <unordered_map>

#include <poll.h>

#include <QHash>
#include <QHostAddress>
#include <QHostInfo>
#include <QRandomGenerator>

namespace {

using Clock = std::chrono::steady_clock;

// Looks the host up on this thread; all zero when it cannot be found.
Ipv4Address resolve(const QString &host)
{
    // Numeric addresses skip the lookup. Names rejected by isLookupCandidate become all-zero, and
    // the send loop then skips that host, leaving it NoReply.
    if (const auto numeric = parseNumericAddress(host))
        return *numeric;
    if (!isLookupCandidate(host))
        return {};
    // Only the first IPv4 address is used, so an IPv6-only host resolves to zero.
    for (const QHostAddress &address : QHostInfo::fromName(host).addresses()) {
        bool isIpv4 = false;
        const quint32 value = address.toIPv4Address(&isIpv4);
        if (isIpv4)
            return { quint8(value >> 24), quint8(value >> 16), quint8(value >> 8), quint8(value) };
    }
    return {};
}

int pollTimeoutMs(Clock::duration remaining)
{
    // Round up so that a wake-up never comes before the deadline it waits for.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    // Negative time left becomes 0, so poll returns at once, and waits are capped at PingTimeout.
    // For example, 2.3 ms rounds up to 3.
    return int(std::clamp<qint64>(ms, 0, PingTimeout.count()));
}

} // namespace

std::vector<PingResult> pingBlocking(
    IcmpSocket &socket, const QStringList &hosts, std::chrono::milliseconds budget)
{
    const auto count = std::size_t(hosts.size());
    std::vector<PingResult> results(count, PingResult { PingResult::Status::NoReply, {} });
    const Clock::time_point giveUpAt = Clock::now() + budget;
    std::size_t probeLimit = count;

    std::vector<Ipv4Address> addresses(count);
    QHash<QString, Ipv4Address> resolved;
    // Lookups spend the budget too; once it runs out, later hosts are neither resolved nor probed.
    for (std::size_t i = 0; i < count; ++i) {
        if (Clock::now() >= giveUpAt) {
            probeLimit = i;
            break;
        }
        const QString &host = hosts[qsizetype(i)];
        const auto known = resolved.constFind(host);
        // The cache means a host repeated in the list is looked up once.
        addresses[i] = known != resolved.cend() ? *known : resolve(host);
        resolved.insert(host, addresses[i]);
    }

    struct InFlight
    {
        std::size_t index;
        Clock::time_point sentAt;
    };
    struct Sent
    {
        quint16 sequence;
        std::size_t index;
        Clock::time_point deadline;
    };
    std::unordered_map<quint16, InFlight> inFlight;
    // Entries may go stale once answered; the expiry loop drops them when they reach the front.
    std::deque<Sent> sent; // in send order, which is also deadline order

    // The starting sequence is random; quint16 wraps from 65535 to 0.
    auto sequence = quint16(QRandomGenerator::global()->bounded(1U << 16));
    std::size_t next = 0;
    bool stalled = false;
    Clock::time_point stalledSince;

    for (;;) {
        // An exhausted budget also stops further sends, not just lookups.
        if (next < probeLimit && Clock::now() >= giveUpAt)
            probeLimit = next;
        while (inFlight.size() < MaxEchoesInFlight && next < probeLimit) {
            const Ipv4Address &address = addresses[next];
            if (isZero(address)) {
                ++next;
                continue;
            }
            // Sequence numbers still outstanding are skipped, so no two in-flight echoes share
            // one.
            while (inFlight.count(sequence))
                ++sequence;
            const Clock::time_point sentAt = Clock::now();
            const int error = socket.sendEcho(address, sequence);
            // A full send buffer stops sending until POLLOUT. A stall lasting PingTimeout falls
            // through, and the host is skipped as NoReply. Any other error also skips the host.
            if (error == EAGAIN || error == EWOULDBLOCK) {
                if (!stalled) {
                    stalled = true;
                    stalledSince = sentAt;
                }
                if (sentAt - stalledSince < PingTimeout)
                    break;
            } else if (error == 0) {
                inFlight.emplace(sequence, InFlight { next, sentAt });
                sent.push_back(Sent { sequence, next, sentAt + PingTimeout });
                ++sequence;
            }
            stalled = false;
            ++next;
        }

        Clock::time_point now = Clock::now();
        while (!sent.empty()) {
            const Sent &oldest = sent.front();
            const auto it = inFlight.find(oldest.sequence);
            // The index check stops a stale entry from erasing a later echo that reused its
            // sequence.
            const bool waiting = it != inFlight.end() && it->second.index == oldest.index;
            if (waiting && oldest.deadline > now)
                break;
            if (waiting)
                inFlight.erase(it);
            sent.pop_front();
        }
        if (inFlight.empty() && next >= probeLimit)
            break;

        pollfd entry { socket.fd(), POLLIN, 0 };
        // Poll waits until the oldest deadline or, while stalled, until the stall gives up.
        Clock::duration wait = PingTimeout;
        if (!sent.empty())
            wait = sent.front().deadline - now;
        if (stalled) {
            entry.events |= POLLOUT;
            wait = std::min(wait, stalledSince + PingTimeout - now);
        }
        const int ready = ::poll(&entry, 1, pollTimeoutMs(wait));
        // EINTR simply retries; any other poll failure ends probing, with unanswered hosts left
        // NoReply.
        if (ready < 0 && errno != EINTR)
            break;
        if (ready <= 0 || !(entry.revents & (POLLIN | POLLERR)))
            continue;

        // Reads are capped per wake-up so that expiries and new sends still get their turn.
        for (int reads = 0; reads < MaxReadsPerWakeup; ++reads) {
            const IcmpSocket::Reply reply = socket.readReply();
            now = Clock::now();
            if (reply.status == IcmpSocket::Reply::Status::Empty)
                break;
            if (reply.status != IcmpSocket::Reply::Status::Echo)
                continue;
            const auto it = inFlight.find(reply.sequence);
            // A reply carrying a known sequence but from another address is ignored.
            if (it == inFlight.end() || addresses[it->second.index] != reply.from)
                continue;
            results[it->second.index] = { PingResult::Status::Answered,
                std::chrono::duration_cast<std::chrono::milliseconds>(now - it->second.sentAt) };
            inFlight.erase(it);
        }
    }
    // Hosts past probeLimit are reset to a default PingResult rather than NoReply.
    for (std::size_t i = probeLimit; i < count; ++i)
        results[i] = {};
    return results;
}

std::optional<std::vector<PingResult>> pingBlocking(const QStringList &hosts)
{
    auto socket = IcmpSocket::openAny();
    // std::nullopt is returned when no ICMP socket of any kind could be opened.
    if (!socket)
        return std::nullopt;
    return pingBlocking(*socket, hosts);
}
