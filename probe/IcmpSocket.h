#pragma once

#include <chrono>
#include <optional>

#include <QtGlobal>

#include "common/UniqueFd.h"
#include "probe/Ping.h"

// A non-blocking IPv4 socket for ICMP echoes. The datagram kind needs no
// privilege but is allowed only to groups in net.ipv4.ping_group_range; the
// raw kind needs CAP_NET_RAW.
class IcmpSocket final
{
public:
    enum class Kind
    {
        Datagram,
        Raw
    };

    // What one read from the socket brought.
    struct Reply
    {
        enum class Status
        {
            Empty, // nothing more is waiting
            Ignored, // a packet that is not an echo reply to this socket
            Echo
        };
        Status status = Status::Empty;
        Ipv4Address from {};
        quint16 sequence = 0;
        // When the kernel received the packet (wall clock), if it said so: a
        // reply read late by a busy caller still gets its true round trip.
        std::optional<std::chrono::system_clock::time_point> receivedAt;
    };

    static std::optional<IcmpSocket> open(Kind kind) noexcept;
    // The unprivileged datagram socket if allowed, else a raw socket.
    static std::optional<IcmpSocket> openAny() noexcept;

    IcmpSocket(IcmpSocket &&) noexcept = default;
    IcmpSocket &operator=(IcmpSocket &&) noexcept = default;

    Kind kind() const noexcept { return m_kind; }
    int fd() const noexcept { return m_fd.get(); }

    // Sends one echo request without payload. Returns 0 or the errno value.
    int sendEcho(const Ipv4Address &to, quint16 sequence) noexcept;
    Reply readReply() noexcept;

private:
    IcmpSocket(UniqueFd fd, Kind kind, quint16 identifier) noexcept;

    UniqueFd m_fd;
    Kind m_kind;
    // Only the raw kind uses it; the kernel picks a datagram socket's own.
    quint16 m_identifier;
};
