#include "probe/IcmpSocket.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <linux/icmp.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <QRandomGenerator>

namespace {

// Replies of a full batch arrive in a burst, often before we read any of them.
constexpr int ReceiveBufferBytes = 1024 * 1024;

quint16 checksum(const unsigned char *data, size_t length)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < length; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (length % 2)
        sum += quint32(data[length - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

Ipv4Address addressBytes(const sockaddr_in &address)
{
    Ipv4Address bytes;
    std::memcpy(bytes.data(), &address.sin_addr.s_addr, bytes.size());
    return bytes;
}

} // namespace

IcmpSocket::IcmpSocket(UniqueFd fd, Kind kind, quint16 identifier) noexcept
    : m_fd(std::move(fd))
    , m_kind(kind)
    , m_identifier(identifier)
{ }

std::optional<IcmpSocket> IcmpSocket::open(Kind kind) noexcept
{
    const int type = kind == Kind::Datagram ? SOCK_DGRAM : SOCK_RAW;
    UniqueFd fd(::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (!fd.isValid())
        return std::nullopt;

    // Best effort: the kernel caps it at net.core.rmem_max.
    const int bytes = ReceiveBufferBytes;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    // Best effort as well: without it, replies are timed when they are read.
    const int on = 1;
    ::setsockopt(fd.get(), SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);

    if (kind == Kind::Raw) {
        // A raw socket sees every ICMP packet of the host, our own outgoing
        // requests included; let the kernel drop all but echo replies.
        icmp_filter filter {};
        filter.data = ~(1U << ICMP_ECHOREPLY);
        ::setsockopt(fd.get(), SOL_RAW, ICMP_FILTER, &filter, sizeof filter);
    }
    const auto identifier = quint16(QRandomGenerator::global()->bounded(1U << 16));
    return IcmpSocket(std::move(fd), kind, identifier);
}

std::optional<IcmpSocket> IcmpSocket::openAny() noexcept
{
    if (auto socket = open(Kind::Datagram))
        return socket;
    return open(Kind::Raw);
}

int IcmpSocket::sendEcho(const Ipv4Address &to, quint16 sequence) noexcept
{
    icmphdr header {};
    header.type = ICMP_ECHO;
    header.code = 0;
    // A datagram socket fills in its own identifier and the checksum.
    header.un.echo.id = htons(m_identifier);
    header.un.echo.sequence = htons(sequence);
    if (m_kind == Kind::Raw)
        header.checksum
            = htons(checksum(reinterpret_cast<const unsigned char *>(&header), sizeof header));

    sockaddr_in address {};
    address.sin_family = AF_INET;
    std::memcpy(&address.sin_addr.s_addr, to.data(), to.size());
    ssize_t sent = -1;
    // The first failure may be a pending ICMP error of an earlier request,
    // which the kernel reports once and clears; only a second one is ours.
    for (int attempt = 0; attempt < 2 && sent < 0; ++attempt) {
        sent = ::sendto(m_fd.get(), &header, sizeof header, MSG_NOSIGNAL,
            reinterpret_cast<const sockaddr *>(&address), sizeof address);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
    }
    if (sent < 0)
        return errno;
    return sent == ssize_t(sizeof header) ? 0 : EMSGSIZE;
}

IcmpSocket::Reply IcmpSocket::readReply() noexcept
{
    // Room for the longest IP header and the ICMP header; the rest of a longer
    // packet is of no interest and is cut off.
    unsigned char buffer[60 + sizeof(icmphdr) + 64];
    sockaddr_in source {};
    iovec part { buffer, sizeof buffer };
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message {};
    message.msg_name = &source;
    message.msg_namelen = sizeof source;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t length;
    do {
        length = ::recvmsg(m_fd.get(), &message, 0);
    } while (length < 0 && errno == EINTR);

    Reply reply;
    if (length < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return reply;
    // Other errors report an ICMP error that arrived for an earlier request;
    // reading clears them, so go on with the next packet.
    reply.status = Reply::Status::Ignored;
    if (length < 0)
        return reply;

    size_t offset = 0;
    if (m_kind == Kind::Raw) {
        // Raw replies carry the IP header; its length is in 32-bit words.
        if (length < ssize_t(sizeof(iphdr)))
            return reply;
        offset = size_t(buffer[0] & 0x0f) * 4;
    }
    if (size_t(length) < offset + sizeof(icmphdr))
        return reply;
    icmphdr header;
    std::memcpy(&header, buffer + offset, sizeof header);
    if (header.type != ICMP_ECHOREPLY)
        return reply;
    if (m_kind == Kind::Raw && ntohs(header.un.echo.id) != m_identifier)
        return reply;

    reply.status = Reply::Status::Echo;
    reply.from = addressBytes(source);
    reply.sequence = ntohs(header.un.echo.sequence);
    for (cmsghdr *item = CMSG_FIRSTHDR(&message); item; item = CMSG_NXTHDR(&message, item)) {
        if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec stamp;
        std::memcpy(&stamp, CMSG_DATA(item), sizeof stamp);
        reply.receivedAt = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
    }
    return reply;
}
