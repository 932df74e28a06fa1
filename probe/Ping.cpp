#include "Ping.h"

#include "IcmpSocket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <QHash>
#include <QRandomGenerator>

namespace {

using Clock = std::chrono::steady_clock;

// Echoes awaiting a reply at one time. Bounds the burst of replies that must
// fit into the socket's receive buffer; a longer list is sent in waves.
constexpr qsizetype MaxEchoesInFlight = 256;

// Replies read in one go before the loop looks at its deadlines again.
constexpr int MaxReadsPerWakeup = 1024;

struct AddrInfoDeleter
{
    void operator()(addrinfo *info) const noexcept { ::freeaddrinfo(info); }
};

bool lookUp(const QByteArray &host, int flags, Ipv4Address &out)
{
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    hints.ai_flags = flags;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.constData(), nullptr, &hints, &found) != 0 || !found)
        return false;
    const std::unique_ptr<addrinfo, AddrInfoDeleter> owner(found);
    if (found->ai_family != AF_INET || found->ai_addrlen < sizeof(sockaddr_in))
        return false;
    const auto *address = reinterpret_cast<const sockaddr_in *>(found->ai_addr);
    std::memcpy(out.data(), &address->sin_addr.s_addr, out.size());
    return true;
}

bool isZero(const Ipv4Address &address)
{
    return address == Ipv4Address {};
}

int pollTimeoutMs(Clock::duration remaining)
{
    // Round up so that a wake-up never comes before the deadline it waits for.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(remaining).count();
    return int(std::clamp<qint64>(ms, 0, PingTimeout.count()));
}

} // namespace

std::optional<Ipv4Address> parseNumericAddress(const QString &host) noexcept
{
    try {
        if (!isLookupCandidate(host))
            return std::nullopt;
        Ipv4Address address {};
        if (lookUp(host.toUtf8(), AI_NUMERICHOST, address))
            return address;
    } catch (...) { }
    return std::nullopt;
}

bool isLookupCandidate(const QString &host) noexcept
{
    return !host.isEmpty() && !host.contains(QChar(0));
}

void ResolveAddress(const QString &host, Ipv4Address &out) noexcept
{
    out = {};
    try {
        if (!isLookupCandidate(host))
            return;
        if (const auto numeric = parseNumericAddress(host)) {
            out = *numeric;
            return;
        }
        if (lookUp(host.toUtf8(), 0, out))
            return;
    } catch (...) { }
    out = {};
}

QStringList PingAddressesOver(IcmpSocket &socket, const QStringList &hosts,
                              std::chrono::milliseconds budget)
{
    const qsizetype count = hosts.size();
    QStringList results(count, QString(PingFirewalledText));
    // A hostile list must not hold the window for minutes: no lookup starts
    // and no echo is sent once the budget is spent.
    const Clock::time_point giveUpAt = Clock::now() + budget;
    qsizetype probeLimit = count;

    // A host left at all zero is not pinged: the kernel would answer an echo to
    // 0.0.0.0 itself and give a short time for a host we never found.
    std::vector<Ipv4Address> addresses(static_cast<size_t>(count));
    QHash<QString, Ipv4Address> resolved;
    for (qsizetype i = 0; i < count; ++i) {
        if (Clock::now() >= giveUpAt) {
            probeLimit = i;
            break;
        }
        const auto known = resolved.constFind(hosts[i]);
        if (known != resolved.cend()) {
            addresses[size_t(i)] = *known;
        } else {
            ResolveAddress(hosts[i], addresses[size_t(i)]);
            resolved.insert(hosts[i], addresses[size_t(i)]);
        }
    }

    struct InFlight
    {
        qsizetype index;
        Clock::time_point sentAt;
    };
    struct Sent
    {
        quint16 sequence;
        qsizetype index;
        Clock::time_point deadline;
    };
    std::unordered_map<quint16, InFlight> inFlight;
    // In send order, which is also deadline order since every echo waits as long.
    std::deque<Sent> sent;

    auto sequence = quint16(QRandomGenerator::global()->bounded(1U << 16));
    qsizetype next = 0;
    // Set while the send buffer is full; sends are then retried until a time-out.
    bool stalled = false;
    Clock::time_point stalledSince;

    for (;;) {
        if (next < probeLimit && Clock::now() >= giveUpAt)
            probeLimit = next;
        while (qsizetype(inFlight.size()) < MaxEchoesInFlight && next < probeLimit) {
            const Ipv4Address &address = addresses[size_t(next)];
            if (isZero(address)) {
                ++next;
                continue;
            }
            while (inFlight.count(sequence))
                ++sequence;
            const Clock::time_point sentAt = Clock::now();
            const int error = socket.sendEcho(address, sequence);
            if (error == EAGAIN || error == EWOULDBLOCK) {
                // The send buffer is full: wait until it drains, but not forever.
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
            // A host we cannot send to keeps its "Firewalled".
            stalled = false;
            ++next;
        }

        Clock::time_point now = Clock::now();
        while (!sent.empty()) {
            const Sent &oldest = sent.front();
            const auto it = inFlight.find(oldest.sequence);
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
        Clock::duration wait = PingTimeout;
        if (!sent.empty())
            wait = sent.front().deadline - now;
        if (stalled) {
            entry.events |= POLLOUT;
            wait = std::min(wait, stalledSince + PingTimeout - now);
        }
        const int ready = ::poll(&entry, 1, pollTimeoutMs(wait));
        if (ready < 0 && errno != EINTR)
            break; // cannot wait any more; what has not answered stays "Firewalled"
        if (ready <= 0 || !(entry.revents & (POLLIN | POLLERR)))
            continue;

        for (int reads = 0; reads < MaxReadsPerWakeup; ++reads) {
            const IcmpSocket::Reply reply = socket.readReply();
            now = Clock::now();
            if (reply.status == IcmpSocket::Reply::Status::Empty)
                break;
            if (reply.status != IcmpSocket::Reply::Status::Echo)
                continue;
            const auto it = inFlight.find(reply.sequence);
            if (it == inFlight.end() || addresses[size_t(it->second.index)] != reply.from)
                continue;
            const auto elapsed
                = std::chrono::duration_cast<std::chrono::milliseconds>(now - it->second.sentAt);
            results[it->second.index] = QString::number(elapsed.count());
            inFlight.erase(it);
        }
    }
    for (qsizetype i = probeLimit; i < count; ++i)
        results[i] = QString(); // never probed: neither a time nor "Firewalled"
    return results;
}

std::optional<QStringList> PingAddresses(const QStringList &hosts) noexcept
{
    try {
        auto socket = IcmpSocket::openAny();
        if (!socket)
            return std::nullopt;
        return PingAddressesOver(*socket, hosts);
    } catch (...) {
        // Out of memory while building the results: as if no socket could be had.
        return std::nullopt;
    }
}

void PingAddress(const QString &host, QString &result) noexcept
{
    try {
        if (auto results = PingAddresses(QStringList { host }))
            result = results->constFirst();
    } catch (...) { }
}
