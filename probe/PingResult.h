#pragma once

#include <chrono>

// What one echo found out about one host. The probe reports values; the game
// list turns them into the texts the PING column shows.
struct PingResult
{
    enum class Status
    {
        NotMeasured, // the echo was not sent (yet), e.g. the batch ran out of time
        Answered, // a reply came back in time: roundTrip holds the time
        NoReply, // no reply in time, or the host could not be looked up
        Unavailable, // this machine cannot send ICMP echoes at all
    };

    Status status = Status::NotMeasured;
    std::chrono::milliseconds roundTrip { 0 };

    friend bool operator==(const PingResult &, const PingResult &) = default;
};
