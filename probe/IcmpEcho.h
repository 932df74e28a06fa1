#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QObject>

#include "probe/Ping.h"

// The platform's ICMP echo service as PingBatch uses it: send an echo,
// read the replies that came, and a signal when there may be something to
// read or a stalled send may go on. Linux sends over an ICMP socket
// (IcmpEcho_posix.cpp); Windows through the ICMP helper API with one event
// per echo (IcmpEcho_win.cpp). Nothing here ever blocks.
class IcmpEcho : public QObject
{
    Q_OBJECT

public:
    enum class SendResult
    {
        Sent,
        Busy, // nothing can be sent just now: try again after ready()
        Failed, // this echo cannot be sent; the host will never answer it
    };

    struct Reply
    {
        enum class Status
        {
            Empty, // nothing more is waiting
            Ignored, // not an echo reply to us, or an echo that got none
            Echo
        };
        Status status = Status::Empty;
        Ipv4Address from {};
        quint16 sequence = 0;
        // When the reply arrived (wall clock), where the system says so: a
        // reply read late by a busy caller still gets its true round trip.
        std::optional<std::chrono::system_clock::time_point> receivedAt;
    };

    // The platform's echo service, or null when this machine cannot send
    // ICMP echoes at all.
    static std::unique_ptr<IcmpEcho> open(QObject *parent = nullptr);

    // How the batch's deadlines are timed here: the timer type, and the
    // shortest wait a deadline is given.
    struct DeadlineTiming
    {
        Qt::TimerType type;
        std::chrono::milliseconds shortest;
    };
    static DeadlineTiming deadlineTiming() noexcept;

    ~IcmpEcho() override = default;
    Q_DISABLE_COPY_MOVE(IcmpEcho)

    virtual SendResult send(const Ipv4Address &to, quint16 sequence) = 0;
    virtual Reply read() = 0;
    // After Busy: emit ready() once a send may succeed again.
    virtual void watchWritable() = 0;

signals:
    // read() may have a reply, or a stalled send may go on.
    void ready();

protected:
    explicit IcmpEcho(QObject *parent)
        : QObject(parent)
    { }
};
