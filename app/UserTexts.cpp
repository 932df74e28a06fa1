/*
 * Turns the typed errors and results of the lobby client, the flows, the settings store and the
 * router into the words the user reads. Most texts go through QCoreApplication::translate in the
 * "UserTexts" context, the settings texts use "SettingsStore", and the single-transport port forms
 * stay untranslated. lobbyFailure is the base the others build on: flowError returns it for a
 * lobby error and portCheck embeds it for a failed check. gamePort formats the port inside the
 * router and check texts, and quotedCut bounds outside text before it goes into a notice.
 */
#include "app/UserTexts.h"

#include <QCoreApplication>

#include "lobby/HttpReplyReader.h"
#include "lobby/LobbyCookieJar.h"

namespace UserTexts {

namespace {

// Windows Sockets numbers with the words the Windows client showed for them.
QString socketErrorText(int number, const QString &detail)
{
    // Eight numbers have fixed words; any other number falls back to the failure's own detail, so
    // an unknown code still shows that detail.
    switch (number) {
    case 10050:
        return QCoreApplication::translate("UserTexts", "Network is down.");
    case 10051:
        return QCoreApplication::translate("UserTexts", "Network is unreachable.");
    case 10053:
        return QCoreApplication::translate("UserTexts", "Software caused connection abort.");
    case 10054:
        return QCoreApplication::translate("UserTexts", "Connection reset by peer.");
    case 10060:
        return QCoreApplication::translate("UserTexts", "Connection timed out.");
    case 10061:
        return QCoreApplication::translate("UserTexts", "Connection refused.");
    case 10065:
        return QCoreApplication::translate("UserTexts", "No route to host.");
    case 11001:
        return QCoreApplication::translate("UserTexts", "Host not found.");
    default:
        return detail;
    }
}

// Outside text in a notice, cut to 100 characters.
QString quotedCut(const QString &text)
{
    // Example: a 150-character text becomes its first 100 characters plus an ellipsis, 101 in all;
    // a text of exactly 100 stays whole.
    constexpr qsizetype Shown = 100;
    return text.size() > Shown ? text.left(Shown) + QStringLiteral("…") : text;
}

} // namespace

QString lobbyFailure(const LobbyFailure &failure)
{
    using Kind = LobbyFailure::Kind;
    // Host-not-found and socket failures share one text: the number, then CRLF and its words, so
    // code 10061 reads "Socket Error # 10061" and "Connection refused." on the next line.
    switch (failure.kind) {
    case Kind::HostNotFound:
    case Kind::Socket:
        return QCoreApplication::translate("UserTexts", "Socket Error # %1\r\n%2")
            .arg(failure.code)
            .arg(socketErrorText(failure.code, failure.detail));
    // These two kinds show their detail as it is, untranslated.
    case Kind::Transport:
    case Kind::Refused:
        return failure.detail;
    case Kind::ReadTimeout:
        return QCoreApplication::translate("UserTexts", "Read Timeout");
    case Kind::TooSlow:
        return QCoreApplication::translate("UserTexts", "The lobby took too long to answer.");
    // The limits come from the cookie jar and the reply reader, so these texts follow any change
    // to them; byte limits are divided down to KiB or MiB with integer division, which drops any
    // remainder.
    case Kind::TooManyCookies:
        return QCoreApplication::translate(
            "UserTexts", "The lobby set too many cookies (over %1, or over %2 KiB).")
            .arg(LobbyCookieJar::MaxCookiesPerLobby)
            .arg(LobbyCookieJar::MaxCookieBytesPerLobby / 1024);
    case Kind::LineTooLong:
        return QCoreApplication::translate("UserTexts", "Max line length exceeded.");
    case Kind::TooManyHeaderLines:
        return QCoreApplication::translate(
            "UserTexts", "The lobby's reply has too many header lines (over %1).")
            .arg(HttpReplyReader::MaxHeaderLines);
    case Kind::HeadersTooLarge:
        return QCoreApplication::translate(
            "UserTexts", "The lobby's reply headers are too large (over %1 KiB).")
            .arg(HttpReplyReader::MaxHeaderBytes / 1024);
    case Kind::ClosedEarly:
        return QCoreApplication::translate("UserTexts", "Connection Closed Gracefully.");
    case Kind::Undefined:
        return QCoreApplication::translate("UserTexts", "Undefined situation");
    case Kind::ReplyTooLarge:
        return QCoreApplication::translate(
            "UserTexts", "The lobby's reply is too large (over %1 MiB).")
            .arg(HttpReplyReader::MaxBodyBytes / (qsizetype { 1024 } * 1024));
    }
    // Reached only for a kind outside the named ones, which then shows its detail unchanged.
    return failure.detail;
}

Box boxFor(const FlowError &error)
{
    using Kind = FlowError::Kind;
    // Refusals by the lobby or the game, a bad join address, missing Wine and a game that did not
    // start go to the information box; lobby failures, unreadable replies and bad game ids go to
    // the error box, as does any unnamed kind.
    switch (error.kind) {
    case Kind::HostRefused:
    case Kind::JoinRefused:
    case Kind::BadJoinAddress:
    case Kind::WineNeeded:
    case Kind::GameNotStarted:
        return Box::Notice;
    case Kind::Lobby:
    case Kind::UnreadableReply:
    case Kind::BadGameId:
        return Box::Failure;
    }
    return Box::Failure;
}

QString flowError(const FlowError &error)
{
    using Kind = FlowError::Kind;
    switch (error.kind) {
    case Kind::Lobby:
        return lobbyFailure(error.lobby);
    case Kind::UnreadableReply:
        return QCoreApplication::translate("UserTexts", "The lobby's reply cannot be read: \"%1\"")
            .arg(error.detail);
    case Kind::BadGameId:
        return QCoreApplication::translate(
            "UserTexts", "'%1' is not a valid integer value for field 'Game_ID'")
            .arg(error.detail);
    case Kind::HostRefused: {
        // The notice puts the lobby's text on a line of its own already.
        qsizetype start = 0;
        // Example: a detail of "\r\n\r\nName taken" becomes the heading, its own "\n\r", then
        // "Name taken"; only leading CR and LF are skipped, so spaces and later line breaks stay.
        while (start < error.detail.size()
            && (error.detail.at(start) == u'\r' || error.detail.at(start) == u'\n'))
            ++start;
        return QCoreApplication::translate("UserTexts", "Error in creating game!\n\r")
            + error.detail.mid(start);
    }
    case Kind::JoinRefused:
        return error.detail;
    case Kind::BadJoinAddress:
        // Blank or whitespace-only input asks for an address; anything else is quoted back, cut to
        // 100 characters.
        if (error.detail.trimmed().isEmpty())
            return QCoreApplication::translate("UserTexts", "Give the IP to join!");
        return QCoreApplication::translate("UserTexts", "This is not an address to join:\n%1")
            .arg(quotedCut(error.detail));
    case Kind::WineNeeded:
        return QCoreApplication::translate("UserTexts",
            "This game is a Windows program: Wine is needed to start it.\n"
            "Install Wine (sudo apt install wine), or set WineCommand in "
            "~/.config/SkarnelNet/SkarnelNet.ini to the Wine program to use.");
    case Kind::GameNotStarted:
        return QCoreApplication::translate("UserTexts", "Check path!");
    }
    return error.detail;
}

QString settingsError(const SettingsError &error)
{
    // In the store's own context, where their translations have always been.
    const char *pattern = error.kind == SettingsError::Kind::InvalidDataType
        ? QT_TRANSLATE_NOOP("SettingsStore", "Invalid data type for '%1'")
        : QT_TRANSLATE_NOOP("SettingsStore", "Failed to set data for '%1'");
    // QT_TRANSLATE_NOOP only marks both patterns for extraction, and the lookup happens here at
    // run time on the one chosen. The key is read as Latin-1.
    return QCoreApplication::translate("SettingsStore", pattern).arg(QLatin1String(error.key));
}

QString newVersionAvailable(const QString &address)
{
    // The address is appended after translation, so a translation cannot move or alter it: it
    // always follows the translated words.
    return QCoreApplication::translate("UserTexts", "New version available at ") + address;
}

QString hostAddressNeeded()
{
    return QCoreApplication::translate("UserTexts", "Give your IP addres!");
}

QString gamePathNeeded()
{
    return QCoreApplication::translate("UserTexts", "Select game path!");
}

QString gameNotChosen()
{
    return QCoreApplication::translate("UserTexts", "Select game from: Available games list.");
}

QString newGameAnnouncement(const QString &address, const QString &description)
{
    // An empty description falls back to the host's address.
    return QCoreApplication::translate("UserTexts", "New game: ")
        + (description.isEmpty() ? address : description);
}

QString cannotFocus()
{
    return QCoreApplication::translate("UserTexts", "Cannot focus a disabled or invisible window");
}

QString unusableInviteLink(const QString &link)
{
    const QString quoted = quotedCut(link);
    return QCoreApplication::translate("UserTexts",
        "This invite link cannot be used:\n%1\n\nAn invite link reads "
        "skarnelnet://join/<address>/<game id>.")
        .arg(quoted);
}

QString inviteLinkElsewhere(const QString &link, const QString &listedAddress)
{
    // The two-argument arg fills %1 and %2 in one pass, so a % marker inside the link stays text
    // rather than being filled with the address.
    return QCoreApplication::translate("UserTexts",
        "This invite link does not match the game list:\n%1\n\nThe lobby lists "
        "this game under %2. Nothing was joined.")
        .arg(quotedCut(link), quotedCut(listedAddress));
}

QString linkPasswordPrompt(const QString &address, const QString &description)
{
    // Example: the description "Friday night" gives "The game Friday night (<address>) needs a
    // password:", and an empty description leaves just the address. Only the description is cut.
    const QString game = description.isEmpty()
        ? address
        : QStringLiteral("%1 (%2)").arg(quotedCut(description), address);
    return QCoreApplication::translate("UserTexts", "The game %1 needs a password:").arg(game);
}

QString gamePort(const GamePort &port)
{
    // UDP and TCP get a fixed suffix that is not translated; Both breaks out to the translated
    // form after the switch, which also serves any unnamed value.
    switch (port.transport) {
    case GamePort::Transport::Udp:
        return QStringLiteral("%1/UDP").arg(port.number);
    case GamePort::Transport::Tcp:
        return QStringLiteral("%1/TCP").arg(port.number);
    case GamePort::Transport::Both:
        break;
    }
    return QCoreApplication::translate("UserTexts", "%1 (TCP and UDP)").arg(port.number);
}

QString unusableGamePort(const QString &text)
{
    return QCoreApplication::translate("UserTexts",
        "This is not a game port: %1\nGive a number from 1 to 65535, with /tcp or /udp "
        "after it for one transport only, or leave the field empty.")
        .arg(quotedCut(text));
}

QString askingRouter(const GamePort &port)
{
    return QCoreApplication::translate("UserTexts", "Asking the router to forward port %1…")
        .arg(gamePort(port));
}

QString portForwarded(const PortMapping &mapping)
{
    // Example of the mismatch below: game port 7777/UDP mapped to the router's port 7778 reads
    // "forwards its port 7778, not 7777/UDP".
    const QString router = mapping.router.toString();
    // The lobby names no port: players come to the game's own.
    if (mapping.externalPort != mapping.port.number)
        return QCoreApplication::translate("UserTexts",
            "The router at %1 forwards its port %2, not %3: players outside your network may "
            "not reach your game")
            .arg(router)
            .arg(mapping.externalPort)
            .arg(gamePort(mapping.port));
    return QCoreApplication::translate("UserTexts", "Port %1 forwarded by the router at %2")
        .arg(gamePort(mapping.port), router);
}

QString portNotForwarded(const GamePort &port, const MappingFailure &failure)
{
    // When no router answered, the reasons of the two methods are not looked at.
    if (failure.kind == MappingFailure::Kind::NoRouterAnswered)
        return QCoreApplication::translate(
            "UserTexts", "No router answered: if you are behind one, forward port %1 by hand")
            .arg(gamePort(port));
    // A refusal with its code says more than "off": another machine may hold the port.
    for (const MethodFailure &method : { failure.upnp, failure.natPmp }) {
        // UPnP is looked at before NAT-PMP, so when both refused the UPnP code is shown; with no
        // refusal the text falls back to UPnP being off or not offered.
        if (method.reason == MethodFailure::Reason::Refused)
            return QCoreApplication::translate("UserTexts",
                "The router did not forward port %1 (it refused with error %2): players outside "
                "your network may not reach your game")
                .arg(gamePort(port))
                .arg(method.code);
    }
    return QCoreApplication::translate("UserTexts",
        "The router did not forward port %1 (UPnP is off or not offered): players outside your "
        "network may not reach your game")
        .arg(gamePort(port));
}

QString portMappingLost(const GamePort &port)
{
    return QCoreApplication::translate("UserTexts",
        "The router no longer forwards port %1: players outside your network may not reach "
        "your game")
        .arg(gamePort(port));
}

QString portCheck(const PortCheck &check)
{
    const QString port = gamePort(check.port);
    // The texts that quote the lobby's detail cut it to 100 characters. A failed check embeds
    // lobbyFailure, whose socket texts hold CRLF. UdpOnly breaks out to the text after the switch,
    // which also covers any unnamed outcome.
    switch (check.outcome) {
    case PortCheck::Outcome::Reachable:
        return QCoreApplication::translate("UserTexts", "Players can reach your game on port %1")
            .arg(port);
    case PortCheck::Outcome::Unreachable:
        return QCoreApplication::translate("UserTexts",
            "The lobby could not reach your game on port %1: players outside your network "
            "cannot join")
            .arg(port);
    case PortCheck::Outcome::Refused:
        return QCoreApplication::translate("UserTexts", "The lobby did not check port %1: %2")
            .arg(port, quotedCut(check.detail));
    case PortCheck::Outcome::NotOffered:
        return QCoreApplication::translate(
            "UserTexts", "This lobby does not check whether players can reach your game");
    case PortCheck::Outcome::Failed:
        // The status line is one line.
        return QCoreApplication::translate("UserTexts", "The lobby could not check port %1: %2")
            .arg(port, lobbyFailure(check.failure).simplified());
    case PortCheck::Outcome::UnreadableReply:
        return QCoreApplication::translate(
            "UserTexts", "The lobby's answer about port %1 could not be read: %2")
            .arg(port, quotedCut(check.detail));
    case PortCheck::Outcome::UdpOnly:
        break;
    }
    return QCoreApplication::translate("UserTexts",
        "Port %1 cannot be checked from outside: only the game itself can tell whether UDP "
        "gets through")
        .arg(port);
}

QString portUnreachableNotice(const GamePort &port)
{
    return QCoreApplication::translate("UserTexts",
        "The lobby could not reach your game on port %1, so players outside your network "
        "cannot join it.\n\nForward this port to this computer in your router (or turn on "
        "UPnP or NAT-PMP there), let it through the firewall, and host again.")
        .arg(gamePort(port));
}

} // namespace UserTexts
