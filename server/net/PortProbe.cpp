/*
 * Checks whether a TCP connect to an address and port completes within a time bound, on one
 * background thread that waits on an epoll set woken by an eventfd. Callers first reserve a
 * Ticket, which caps the checks in flight at the capacity, then hand it to check(), which queues
 * the request. The thread starts each connect and reports the result through Done once it ends or
 * its deadline passes. Done runs on the caller's thread instead when the probe is already
 * stopping. Each path gives the ticket's place back before calling Done. stop(), also run by the
 * destructor, answers every pending check NotChecked and joins the thread.
 */
#include "server/net/PortProbe.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>

namespace {

using Clock = std::chrono::steady_clock;

// A non-blocking socket with its connect begun; invalid when it ended at
// once, with `reach` saying how. What this machine lacks (descriptors,
// memory, local ports) checked nothing, and says so.
UniqueFd startConnect(const IpAddress &address, std::uint16_t port, PortReach &reach)
{
    sockaddr_storage target {};
    socklen_t length = 0;
    if (address.isMappedIPv4()) {
        auto &v4 = reinterpret_cast<sockaddr_in &>(target);
        v4.sin_family = AF_INET;
        v4.sin_port = htons(port);
        std::memcpy(&v4.sin_addr, address.bytes.data() + 12, 4);
        length = sizeof v4;
    } else {
        auto &v6 = reinterpret_cast<sockaddr_in6 &>(target);
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(port);
        std::memcpy(&v6.sin6_addr, address.bytes.data(), 16);
        length = sizeof v6;
    }
    reach = PortReach::NotChecked;
    UniqueFd socket(::socket(target.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket)
        return {};
    // A non-blocking connect normally returns EINPROGRESS; one that completes at once is already
    // known Reachable, so no socket is kept.
    if (::connect(socket.get(), reinterpret_cast<const sockaddr *>(&target), length) == 0) {
        reach = PortReach::Reachable;
        return {};
    }
    // Shortages on this machine leave reach NotChecked; any other errno counts as the target
    // turning the connection away.
    switch (errno) {
    case EINPROGRESS:
        return socket;
    case EAGAIN:
    case EADDRNOTAVAIL:
    case ENOBUFS:
    case ENOMEM:
        return {};
    default: // refused, no route, unreachable network
        reach = PortReach::Unreachable;
        return {};
    }
}

PortReach connectOutcome(int socket)
{
    int error = 0;
    socklen_t length = sizeof error;
    // Once the socket is writable, SO_ERROR holds the connect's own result, and 0 means it was
    // accepted.
    if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return PortReach::Unreachable;
    return error == 0 ? PortReach::Reachable : PortReach::Unreachable;
}

} // namespace

PortProbe::Ticket::~Ticket()
{
    if (m_probe)
        m_probe->release();
}

PortProbe::PortProbe(std::chrono::milliseconds bound, std::size_t capacity)
    : m_bound(bound)
    , m_capacity(capacity)
    , m_epoll(epoll_create1(EPOLL_CLOEXEC))
    , m_wake(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    epoll_event wake {};
    wake.events = EPOLLIN;
    wake.data.fd = m_wake.get();
    // Without its descriptors the probe checks nothing: every check ends NotChecked.
    if (!m_epoll || !m_wake || epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, m_wake.get(), &wake) != 0)
        m_stopping = true;
    else
        m_thread = std::thread([this] { run(); });
}

PortProbe::~PortProbe()
{
    stop();
}

std::optional<PortProbe::Ticket> PortProbe::reserve()
{
    std::size_t inFlight = m_inFlight.load();
    // On failure compare_exchange_weak reloads inFlight, so the capacity test reruns on the fresh
    // count and m_inFlight never climbs past m_capacity here.
    do {
        if (inFlight >= m_capacity)
            return std::nullopt;
    } while (!m_inFlight.compare_exchange_weak(inFlight, inFlight + 1));
    return Ticket(this);
}

void PortProbe::check(Ticket ticket, const IpAddress &address, std::uint16_t port, Done done)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_stopping) {
            // The place is the check's now, given back when it ends.
            ticket.m_probe = nullptr;
            m_asked.push_back({ address, port, std::move(done) });
            const std::uint64_t one = 1;
            (void)::write(m_wake.get(), &one, sizeof one);
            return;
        }
    }
    // The place is given back before the caller hears, as for any other check.
    ticket.m_probe = nullptr;
    release();
    done(PortReach::NotChecked);
}

void PortProbe::stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // m_stopping is set before this write, so the thread sees it when it wakes; without an eventfd
    // there is no thread to wake.
    if (m_wake) {
        const std::uint64_t one = 1;
        (void)::write(m_wake.get(), &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
}

void PortProbe::startAsked(std::vector<Connecting> &connecting)
{
    std::vector<Asked> asked;
    {
        const std::lock_guard lock(m_mutex);
        // Swapped out under the lock so connects and callbacks run without holding it, while
        // check() keeps queuing.
        asked.swap(m_asked);
    }
    for (Asked &ask : asked) {
        PortReach reach = PortReach::NotChecked;
        UniqueFd socket = startConnect(ask.address, ask.port, reach);
        epoll_event event {};
        event.events = EPOLLOUT;
        event.data.fd = socket.get();
        if (socket && epoll_ctl(m_epoll.get(), EPOLL_CTL_ADD, socket.get(), &event) == 0) {
            connecting.push_back(
                { std::move(socket), Clock::now() + m_bound, std::move(ask.done) });
            continue;
        }
        // reach is what startConnect reported, or NotChecked when the socket could not be added to
        // the epoll set.
        socket.reset();
        release();
        ask.done(reach);
    }
}

void PortProbe::run()
{
    std::vector<Connecting> connecting;
    const auto finish = [this, &connecting](std::size_t at, PortReach reach) {
        Done done = std::move(connecting[at].done);
        // Closed at once: nothing is ever sent on it.
        connecting.erase(connecting.begin() + std::ptrdiff_t(at));
        release();
        done(reach);
    };
    std::array<epoll_event, 64> events {};
    for (;;) {
        int timeoutMs = -1;
        if (!connecting.empty()) {
            const auto nearest = std::min_element(connecting.begin(), connecting.end(),
                [](const Connecting &a, const Connecting &b) { return a.deadline < b.deadline; });
            const auto left
                = std::chrono::ceil<std::chrono::milliseconds>(nearest->deadline - Clock::now());
            // Rounded up and floored at 0, so epoll_wait neither wakes just before the nearest
            // deadline nor gets a negative timeout, which would block forever. -1 waits only for
            // events.
            timeoutMs = int(std::max<std::int64_t>(0, left.count()));
        }
        const int ready = epoll_wait(m_epoll.get(), events.data(), int(events.size()), timeoutMs);
        bool woken = false;
        for (int i = 0; i < ready; ++i) {
            const int fd = events[std::size_t(i)].data.fd;
            if (fd == m_wake.get()) {
                std::uint64_t count = 0;
                (void)::read(m_wake.get(), &count, sizeof count);
                woken = true;
                continue;
            }
            const auto found = std::find_if(connecting.begin(), connecting.end(),
                [fd](const Connecting &c) { return c.socket.get() == fd; });
            if (found != connecting.end())
                finish(std::size_t(found - connecting.begin()), connectOutcome(fd));
        }
        const Clock::time_point now = Clock::now();
        // Walks backwards because finish erases entries, shifting later ones down.
        for (std::size_t at = connecting.size(); at-- > 0;) {
            if (now >= connecting[at].deadline)
                finish(at, PortReach::Unreachable);
        }
        bool stopping = false;
        {
            const std::lock_guard lock(m_mutex);
            stopping = m_stopping;
        }
        if (stopping) {
            while (!connecting.empty())
                finish(connecting.size() - 1, PortReach::NotChecked);
            // A check queued before m_stopping was set is still answered here; check() answers any
            // later one itself.
            std::vector<Asked> asked;
            {
                const std::lock_guard lock(m_mutex);
                asked.swap(m_asked);
            }
            for (Asked &ask : asked) {
                release();
                ask.done(PortReach::NotChecked);
            }
            return;
        }
        // New requests start only after a wake, and only after the stop test, so nothing starts
        // once stopping has begun.
        if (woken)
            startAsked(connecting);
    }
}
