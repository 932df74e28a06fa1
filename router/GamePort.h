#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringView>

// The port the game listens on, and over which transport: what the player
// sets and what the router is asked to forward. Its text is the form kept in
// the settings: "7777/udp", "7777/tcp", or "7777" for both.
struct GamePort
{
    enum class Transport
    {
        Udp,
        Tcp,
        Both,
    };

    quint16 number = 0;
    Transport transport = Transport::Both;

    bool carriesUdp() const { return transport != Transport::Tcp; }
    bool carriesTcp() const { return transport != Transport::Udp; }

    // Accepts 1-65535 with an optional "/udp" or "/tcp" (any case, spaces
    // around allowed); anything else, "0" and the empty text among them, is
    // no port.
    static std::optional<GamePort> fromText(QStringView text);
    QString toText() const;

    friend bool operator==(const GamePort &, const GamePort &) = default;
};
