/*
 * Parses a port setting into a number from 1 to 65535 and the transports to open: "7777/udp" gives
 * 7777 with udp only, "7777" sets both tcp and udp, and anything else yields nullopt.
 */
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

// The port the stand-in game opens when SKARNEL_TESTGAME_LISTEN asks for one,
// written as the client's "Game port" setting is: "7777/tcp", "7777/udp", or
// "7777" for both.
struct ListenPort
{
    std::uint16_t number = 0;
    bool tcp = false;
    bool udp = false;

    static std::optional<ListenPort> fromText(std::string_view text)
    {
        ListenPort port;
        const std::size_t slash = text.find('/');
        const std::string_view number = text.substr(0, slash);
        const std::string_view transport
            = slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
        unsigned value = 0;
        const auto [end, error]
            = std::from_chars(number.data(), number.data() + number.size(), value);
        // The whole part before '/' must be digits in range: "", "+7777", "77x7", "0" and "65536"
        // all fail, as do "7777/" and "7777/TCP" below.
        if (error != std::errc() || end != number.data() + number.size() || value < 1
            || value > 65535)
            return std::nullopt;
        port.number = static_cast<std::uint16_t>(value);
        if (slash == std::string_view::npos) {
            port.tcp = port.udp = true;
        } else if (transport == "tcp") {
            port.tcp = true;
        } else if (transport == "udp") {
            port.udp = true;
        } else {
            return std::nullopt;
        }
        return port;
    }
};
