#pragma once

#include <chrono>
#include <variant>

#include <QByteArray>
#include <QHostAddress>
#include <QMetaType>
#include <QString>

#include "router/GamePort.h"

// The values the port mapping reports. No words: app/ makes those.

// How a router was asked.
enum class MappingProtocol
{
    NatPmp, // NAT-PMP, which a PCP server answers as well
    Upnp, // UPnP-IGD
};

// What to ask a router for: the game's port forwarded to the same port here.
struct MappingRequest
{
    GamePort port;
    // Asked for; the router may grant less (NAT-PMP) or only a permanent
    // mapping (some UPnP routers).
    std::chrono::seconds lease { 3600 };
    // Shown in the router's own list of mappings.
    QString description = QStringLiteral("SkarnelNet");
};

// A mapping a router granted.
struct PortMapping
{
    MappingProtocol protocol = MappingProtocol::NatPmp;
    GamePort port; // the port on this machine and its transports
    quint16 externalPort = 0; // the same as port.number unless the router chose another
    QHostAddress router;
    QHostAddress externalAddress; // null if the router did not tell
    QHostAddress internalAddress; // this machine's address the router forwards to (UPnP)
    std::chrono::seconds lease { 0 }; // 0: permanent, until removed
    QByteArray upnpDescriptionUrl; // where the router describes itself, to find it again

    friend bool operator==(const PortMapping &, const PortMapping &) = default;
};

// Why one protocol did not map the port.
struct MethodFailure
{
    enum class Reason
    {
        NoAnswer, // nothing answered within the bound
        NotOffered, // the router answered, but does not offer this protocol (it is off)
        Refused, // the router refused the mapping: code holds its error
        NoNetwork, // no default gateway, or no socket could be had
        NotTried, // an earlier protocol decided, or this one was not asked
    };

    Reason reason = Reason::NotTried;
    // NAT-PMP's result code or UPnP's error code for Refused; else the
    // library's error, if any.
    int code = 0;

    friend bool operator==(const MethodFailure &, const MethodFailure &) = default;
};

// Why no mapping was made, with what each protocol found.
struct MappingFailure
{
    enum class Kind
    {
        NoRouterAnswered, // neither protocol got any answer: no router, or it is silent
        RouterRefused, // a router answered, but neither protocol mapped the port
    };

    Kind kind = Kind::NoRouterAnswered;
    MethodFailure natPmp;
    MethodFailure upnp;

    // Decides the kind from what the two protocols found.
    static MappingFailure from(MethodFailure natPmp, MethodFailure upnp);

    friend bool operator==(const MappingFailure &, const MappingFailure &) = default;
};

inline MappingFailure MappingFailure::from(MethodFailure natPmp, MethodFailure upnp)
{
    const auto answered = [](const MethodFailure &failure) {
        return failure.reason == MethodFailure::Reason::NotOffered
            || failure.reason == MethodFailure::Reason::Refused;
    };
    const Kind kind
        = answered(natPmp) || answered(upnp) ? Kind::RouterRefused : Kind::NoRouterAnswered;
    return { kind, natPmp, upnp };
}

using MappingResult = std::variant<PortMapping, MappingFailure>;

// How a removal ended.
enum class RemovalOutcome
{
    Removed, // gone, or the router no longer had it
    NoAnswer, // the router did not answer within the bound
    Refused, // the router answered but kept it
};

Q_DECLARE_METATYPE(PortMapping)
Q_DECLARE_METATYPE(MappingFailure)
Q_DECLARE_METATYPE(RemovalOutcome)
