// Maps a port through whatever router answers, waits for one player on it,
// removes the mapping, and says each step on a line of its own:
//
//   router_probe <port, e.g. 7777/tcp>
//
//   mapped <upnp|natpmp> <router> <external address>:<external port> <ms taken>
//   reached from <address>
//   removed <0: removed, 1: no answer, 2: refused>
//
// or "failed <kind> <NAT-PMP reason> <UPnP reason>". The Windows build runs it
// under Wine inside the test router's home namespace (wine-mapping.sh).

#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "router/GamePortMapping.h"
#include "router/RouterPortMapper.h"
#include "tests/router/ProbeLines.h"

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const std::optional<GamePort> port = GamePort::fromText(QCoreApplication::arguments().value(1));
    if (!port || !port->carriesTcp()) {
        say(QStringLiteral("usage: router_probe <port>/tcp"));
        return 2;
    }
    ProbeMemory memory;
    GamePortMapping mapping(std::make_unique<RouterPortMapper>(), memory);
    QTcpServer game;
    if (!game.listen(QHostAddress::AnyIPv4, port->number)) {
        say(QStringLiteral("cannot listen: %1").arg(game.errorString()));
        return 2;
    }
    QElapsedTimer clock;
    QObject::connect(&mapping, &GamePortMapping::mapped, [&clock](const PortMapping &granted) {
        say(QStringLiteral("mapped %1 %2").arg(grantedText(granted)).arg(clock.elapsed()));
    });
    QObject::connect(&mapping, &GamePortMapping::failed, [](const MappingFailure &failure) {
        say(QStringLiteral("failed %1 %2 %3")
                .arg(int(failure.kind))
                .arg(int(failure.natPmp.reason))
                .arg(int(failure.upnp.reason)));
        QCoreApplication::exit(1);
    });
    QObject::connect(&game, &QTcpServer::newConnection, [&] {
        const std::unique_ptr<QTcpSocket> player(game.nextPendingConnection());
        say(QStringLiteral("reached from %1").arg(player->peerAddress().toString()));
        mapping.remove();
    });
    QObject::connect(&mapping, &GamePortMapping::removed, [](RemovalOutcome outcome) {
        say(QStringLiteral("removed %1").arg(int(outcome)));
        QCoreApplication::exit(0);
    });
    QTimer::singleShot(30000, [] {
        say(QStringLiteral("timed out"));
        QCoreApplication::exit(1);
    });
    clock.start();
    mapping.map({ *port });
    return QCoreApplication::exec();
}
