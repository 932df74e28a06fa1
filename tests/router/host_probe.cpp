// Hosts a game with a game port through the client's own HostSession, its
// port mapping on the real router mapper and a scripted lobby, and says each
// step on a line of its own:
//
//   host_probe <game path> <port, e.g. 7777/tcp>
//
//   forwarded <upnp|natpmp> <router> <external address>:<external port> <ms taken>
//   hosting                    the game runs (it started after the router answered)
//   removed                    the game has ended and the mapping is gone
//
// or "not forwarded <kind> <NAT-PMP reason> <UPnP reason>", "failed" or
// "timed out". The game is ended from outside (the stand-in's stop file).
// The Windows build runs it under Wine inside the test router's home
// namespace (wine-mapping.sh).

#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "lobby/LobbyClient.h"
#include "router/GamePortMapping.h"
#include "router/RouterPortMapper.h"
#include "session/HostSession.h"
#include "tests/router/ProbeLines.h"
#include "tests/support/ScriptedLobby.h"

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    const std::optional<GamePort> port = GamePort::fromText(arguments.value(2));
    if (arguments.size() != 3 || !port) {
        say(QStringLiteral("usage: host_probe <game path> <port>"));
        return 2;
    }
    ScriptedLobby lobby;
    lobby.setRouteBody(QStringLiteral("add_game.php"), "42 token");
    lobby.setRouteBody(QStringLiteral("refresh_game.php"), "OK");
    lobby.setRouteBody(QStringLiteral("remove_host.php"), "OK");
    LobbyClient client;
    ProbeMemory memory;
    HostSession session(client, lobby.baseUrl(), {},
        std::make_unique<GamePortMapping>(std::make_unique<RouterPortMapper>(), memory));

    QElapsedTimer clock;
    QObject::connect(&session, &HostSession::portForwarded, [&clock](const PortMapping &granted) {
        say(QStringLiteral("forwarded %1 %2").arg(grantedText(granted)).arg(clock.elapsed()));
    });
    QObject::connect(&session, &HostSession::portNotForwarded,
        [](const GamePort &, const MappingFailure &failure) {
            say(QStringLiteral("not forwarded %1 %2 %3")
                    .arg(int(failure.kind))
                    .arg(int(failure.natPmp.reason))
                    .arg(int(failure.upnp.reason)));
            QCoreApplication::exit(1);
        });
    QObject::connect(&session, &HostSession::error, [](const FlowError &) {
        say(QStringLiteral("failed"));
        QCoreApplication::exit(1);
    });
    bool hosted = false;
    QTimer removal;
    QObject::connect(&removal, &QTimer::timeout, [&session, &memory] {
        if (session.state() == HostSession::State::Idle && !session.holdsPortMapping()
            && !memory.recall()) {
            say(QStringLiteral("removed"));
            QCoreApplication::exit(0);
        }
    });
    QObject::connect(
        &session, &HostSession::stateChanged, [&hosted, &removal](HostSession::State state) {
            if (state == HostSession::State::Hosting && !hosted) {
                hosted = true;
                say(QStringLiteral("hosting"));
                removal.start(50);
            }
        });
    QTimer::singleShot(60000, [] {
        say(QStringLiteral("timed out"));
        QCoreApplication::exit(1);
    });
    clock.start();
    session.host(
        { QStringLiteral("203.0.113.1"), QStringLiteral("probe"), {}, arguments.at(1), {}, port });
    return QCoreApplication::exec();
}
