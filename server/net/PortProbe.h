#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "common/UniqueFd.h"
#include "server/net/IpAddress.h"
#include "server/net/PortReach.h"

// Checks whether a TCP port takes connections: opens one connection, closes
// it at once with nothing sent, and tells what it found. Every check runs on
// the probe's one thread, its sockets non-blocking on one epoll set, so that
// a silent host costs a descriptor for the bound, never a thread. Safe from
// any thread.
class PortProbe final
{
public:
    // Told on the probe's thread once a check has ended (or at once on the
    // caller's, when the probe has stopped). Must not call back into the probe.
    using Done = std::function<void(PortReach)>;

    // A place among the checks in flight, held from before a check is asked
    // for; given back when it is dropped without being used.
    class Ticket final
    {
    public:
        Ticket(Ticket &&other) noexcept
            : m_probe(std::exchange(other.m_probe, nullptr))
        { }
        Ticket &operator=(Ticket &&) = delete;
        Ticket(const Ticket &) = delete;
        Ticket &operator=(const Ticket &) = delete;
        ~Ticket();

    private:
        friend class PortProbe;
        explicit Ticket(PortProbe *probe)
            : m_probe(probe)
        { }
        PortProbe *m_probe;
    };

    // bound: how long a connect may take; capacity: checks in flight at once.
    PortProbe(std::chrono::milliseconds bound, std::size_t capacity);
    ~PortProbe(); // stops
    PortProbe(const PortProbe &) = delete;
    PortProbe &operator=(const PortProbe &) = delete;

    // Nothing when `capacity` checks are in flight already.
    std::optional<Ticket> reserve();
    // Connects to address:port; `done` is told exactly once.
    void check(Ticket ticket, const IpAddress &address, std::uint16_t port, Done done);
    // Ends every check under way as NotChecked, and the thread; later checks
    // end so at once. Returns once no `done` runs any more.
    void stop();

private:
    struct Asked
    {
        IpAddress address;
        std::uint16_t port = 0;
        Done done;
    };
    struct Connecting
    {
        UniqueFd socket;
        std::chrono::steady_clock::time_point deadline;
        Done done;
    };

    void run();
    // On the thread: starts the asked checks; those that end at once are told.
    void startAsked(std::vector<Connecting> &connecting);
    void release() { m_inFlight.fetch_sub(1); }

    const std::chrono::milliseconds m_bound;
    const std::size_t m_capacity;
    std::atomic<std::size_t> m_inFlight { 0 };
    UniqueFd m_epoll;
    UniqueFd m_wake; // an eventfd: new checks, or the stop
    std::mutex m_mutex;
    std::vector<Asked> m_asked;
    bool m_stopping = false;
    std::thread m_thread;
};
