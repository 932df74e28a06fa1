// The lobby checking a hosted game's port from outside (check_port.php), as
// the real executable on either store: what it answers, where it connects
// (only to the game's address and port, sending nothing), what it refuses,
// and that SIGTERM stops it while checks are under way. Most callers and
// games are some 127.x.y.z, checkable only with --port-check-any-address;
// in a network namespace of the test's own, 198.51.100.0/24 (documentation)
// is local too, and checked as any public address.
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

#include "common/UniqueFd.h"
#include "tests/server/LobbyServerProcess.h"
#include "tests/server/LobbyStoreRows.h"
#include "tests/server/PrivateLoopback.h"
#include "tests/server/RawConnection.h"
#include "tests/server/RawHttp.h"
#include "tests/server/RedisServerProcess.h"

namespace {

const QByteArray Host = "127.0.30.1";
const QByteArray Neighbour = "127.0.30.2"; // the host's /24
const QByteArray Stranger = "127.0.31.1"; // another /24
const QByteArray Unavailable = "NOT_OK The lobby is unavailable; try again later.";

sockaddr_in socketAddress(const QByteArray &address, quint16 port)
{
    sockaddr_in out {};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    inet_pton(AF_INET, address.constData(), &out.sin_addr);
    return out;
}

// A free TCP port on a local address: listening, bound only (so that a
// connect is refused), or silent.
class TestPort final
{
public:
    enum Kind
    {
        Listening,
        Closed,
        // Its accept queue held full: the kernel drops every further SYN,
        // as a host behind a firewall that drops would.
        Silent,
    };

    explicit TestPort(Kind kind, const QByteArray &address = Host)
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        const int on = 1;
        setsockopt(m_fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in local = socketAddress(address, 0);
        socklen_t length = sizeof local;
        if (::bind(m_fd.get(), reinterpret_cast<sockaddr *>(&local), length) != 0
            || getsockname(m_fd.get(), reinterpret_cast<sockaddr *>(&local), &length) != 0
            || (kind != Closed && ::listen(m_fd.get(), 0) != 0))
            return;
        m_port = ntohs(local.sin_port);
        if (kind == Silent) {
            // A backlog of 0 holds one connection that was never accepted.
            m_filler = UniqueFd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
            const sockaddr_in to = socketAddress(address, m_port);
            if (::connect(m_filler.get(), reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0)
                m_port = 0;
        }
    }

    quint16 port() const { return m_port; }

    // Takes the connections that have arrived; for each, the address it came
    // to, and whether it ended with nothing sent.
    struct Arrival
    {
        QByteArray localAddress;
        bool silentEnd = false;
    };
    QList<Arrival> accept()
    {
        QList<Arrival> arrivals;
        for (;;) {
            const UniqueFd connection(::accept4(m_fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!connection)
                return arrivals;
            sockaddr_in local {};
            socklen_t length = sizeof local;
            getsockname(connection.get(), reinterpret_cast<sockaddr *>(&local), &length);
            char text[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &local.sin_addr, text, sizeof text);
            pollfd readable { connection.get(), POLLIN, 0 };
            char byte = 0;
            const bool silentEnd
                = ::poll(&readable, 1, 5000) == 1 && ::recv(connection.get(), &byte, 1, 0) == 0;
            arrivals.push_back({ QByteArray(text), silentEnd });
        }
    }

private:
    UniqueFd m_fd;
    UniqueFd m_filler;
    quint16 m_port = 0;
};

// A request sent now whose reply is read later.
class PendingRequest final
{
public:
    PendingRequest(
        const LobbyServerProcess &lobby, const QByteArray &from, const QByteArray &target)
        : m_connection(from.constData(), lobby.port())
    {
        m_connection.send(lobbyRequest("/skarnel/" + target, "HTTP/1.0"));
    }

    // The reply's body; empty when the lobby closed without one.
    QByteArray body()
    {
        const QList<QByteArray> bodies = replyBodies(m_connection.readAll(10000));
        return bodies.value(0);
    }

private:
    RawConnection m_connection;
};

QByteArray body(const LobbyServerProcess &lobby, const QByteArray &from, const QByteArray &target)
{
    return PendingRequest(lobby, from, target).body();
}

struct Game
{
    QByteArray id;
    QByteArray token;
    QByteArray address;
};

// Through a trusted proxy on 127.0.0.1 when `proxied`, which names `from`.
QByteArray body(
    const LobbyServerProcess &lobby, const QByteArray &from, const QByteArray &target, bool proxied)
{
    if (!proxied)
        return body(lobby, from, target);
    RawConnection connection("127.0.0.1", lobby.port());
    connection.send(
        lobbyRequest("/skarnel/" + target, "HTTP/1.0", "X-Forwarded-For: " + from + "\r\n"));
    return replyBodies(connection.readAll(10000)).value(0);
}

Game host(const LobbyServerProcess &lobby, const QByteArray &from, bool proxied = false)
{
    const QList<QByteArray> reply
        = body(lobby, from, "add_game.php?ip_addr=" + from + "&desc=game&pass=0", proxied)
              .split(' ');
    return { reply.value(0), reply.value(1), from };
}

QByteArray checkTarget(const Game &game, quint16 port, const QByteArray &transport = "tcp")
{
    return "check_port.php?game_id=" + game.id + "&md5sum=" + game.token
        + "&port=" + QByteArray::number(port) + "&proto=" + transport;
}

QByteArray check(const LobbyServerProcess &lobby, const Game &game, quint16 port)
{
    return body(lobby, game.address, checkTarget(game, port));
}

// One sample of the lobby's metrics; -1 when it is not there.
qint64 metric(const LobbyServerProcess &lobby, const QByteArray &sample)
{
    const RawHttp::Reply reply = RawHttp::get(lobby.port(), "/metrics");
    for (const QByteArray &line : reply.body.split('\n')) {
        if (line.startsWith(sample + ' '))
            return line.mid(sample.size() + 1).toLongLong();
    }
    return -1;
}

// Waits until that many checks are under way (never an assertion on time).
bool checksInFlight(const LobbyServerProcess &lobby, qint64 count)
{
    const QDeadlineTimer deadline(10000);
    while (metric(lobby, "skarnel_port_checks_in_flight") != count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

enum class Refusal
{
    WrongToken,
    UnknownGame,
    NotTheGamesAddress,
    LoopbackTarget,
    Udp,
    BadPort,
    SecondWithinMinute,
    AnotherPort,
    NetworkLimit,
    ChecksOff,
    TooManyInFlight,
    GameBudgetSpent,
};

} // namespace

Q_DECLARE_METATYPE(Refusal)
Q_DECLARE_METATYPE(TestPort::Kind)

class TestLobbyPortCheck final : public QObject
{
    Q_OBJECT

private:
    bool start(LobbyServerProcess &lobby, const QString &store, const QStringList &options)
    {
        const std::optional<QStringList> storeOptions = LobbyStoreRows::options(store, m_redis);
        if (!storeOptions)
            return false;
        const bool started = lobby.start(*storeOptions + options);
        if (!started)
            qWarning() << lobby.error();
        return started;
    }

    RedisServerProcess m_redis;
    QString m_noNamespace; // why there is no namespace of our own, if there is none

private slots:
    void initTestCase()
    {
        m_noNamespace = PrivateLoopback::enter();
        if (m_noNamespace.isEmpty()) {
            QProcess ip;
            ip.start(
                QStringLiteral("ip"), { "route", "add", "local", "198.51.100.0/24", "dev", "lo" });
            QVERIFY(ip.waitForFinished(10000) && ip.exitCode() == 0);
        }
        QVERIFY2(m_redis.start(), qPrintable(m_redis.error()));
    }

    // A public address (as the lobby sees documentation ranges) is checked
    // without the test option, also when a trusted proxy names the caller.
    void publicAddress_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("proxied");
        for (const char *store : { "sqlite", "redis" }) {
            QTest::addRow("%s direct", store) << QString::fromLatin1(store) << false;
            QTest::addRow("%s through a proxy", store) << QString::fromLatin1(store) << true;
        }
    }
    void publicAddress()
    {
        QFETCH(QString, store);
        QFETCH(bool, proxied);
        if (!m_noNamespace.isEmpty())
            QSKIP(qPrintable(QStringLiteral("no network namespace (%1)").arg(m_noNamespace)));
        LobbyServerProcess lobby;
        QVERIFY(start(lobby, store, { "--trusted-proxy", "127.0.0.1" }));
        TestPort gamePort(TestPort::Listening, "0.0.0.0");
        QVERIFY(gamePort.port());
        const QByteArray from = "198.51.100.7";
        const Game game = host(lobby, from, proxied);
        QVERIFY(!game.token.isEmpty());
        QCOMPARE(body(lobby, "198.51.100.8", checkTarget(game, gamePort.port()), proxied),
            "NOT_OK Invalid address.");
        QCOMPARE(body(lobby, from, checkTarget(game, gamePort.port()), proxied), "REACHABLE");
        const QList<TestPort::Arrival> arrivals = gamePort.accept();
        QCOMPARE(arrivals.size(), 1);
        QCOMPARE(arrivals.first().localAddress, from);
    }

    // Reached: one connection to the game's address and port, closed with
    // nothing sent, logged with its target and counted; nothing asked
    // before or after it connects anywhere.
    void connectsOnlyToTheGame_data() { LobbyStoreRows::add(); }
    void connectsOnlyToTheGame()
    {
        QFETCH(QString, store);
        LobbyServerProcess lobby;
        QVERIFY(start(lobby, store, { "--port-check-any-address" }));
        // Every address of this machine on the game's port, and on another.
        TestPort gamePort(TestPort::Listening, "0.0.0.0");
        TestPort otherPort(TestPort::Listening, "0.0.0.0");
        QVERIFY(gamePort.port() && otherPort.port());
        const Game game = host(lobby, Host);
        QVERIFY(!game.token.isEmpty());
        Game wrongToken = game;
        wrongToken.token = QByteArray(32, '0');

        QCOMPARE(
            body(lobby, Neighbour, checkTarget(game, gamePort.port())), "NOT_OK Invalid address.");
        QCOMPARE(check(lobby, wrongToken, gamePort.port()), "NOT_OK Wrong token.");
        QCOMPARE(body(lobby, Host, checkTarget(game, gamePort.port(), "udp")),
            "NOT_OK Only TCP ports can be checked.");
        QCOMPARE(check(lobby, game, gamePort.port()), "REACHABLE");
        QCOMPARE(
            check(lobby, game, otherPort.port()), "NOT_OK Another port was checked for this game.");

        const QList<TestPort::Arrival> arrivals = gamePort.accept();
        QCOMPARE(arrivals.size(), 1);
        QCOMPARE(arrivals.first().localAddress, Host);
        QVERIFY(arrivals.first().silentEnd);
        QVERIFY(otherPort.accept().isEmpty());

        QCOMPARE(metric(lobby, R"(skarnel_port_checks_total{result="reachable"})"), 1);
        QCOMPARE(metric(lobby, R"(skarnel_port_checks_in_flight)"), 0);
        const QString target = QStringLiteral("%1:%2/tcp").arg(Host).arg(gamePort.port());
        const QRegularExpression logged(
            QStringLiteral("^\\S+ %1 port-check %2 %3 reachable$")
                .arg(QRegularExpression::escape(QString::fromLatin1(Host)),
                    QString::fromLatin1(game.id), QRegularExpression::escape(target)),
            QRegularExpression::MultilineOption);
        QVERIFY2(logged.match(QString::fromUtf8(lobby.log())).hasMatch(), lobby.log().constData());
        QVERIFY(!lobby.log().contains(game.token));
    }

    // A port that refuses, and one that never answers: the check ends
    // within its bound either way, and says so.
    void unreachable_data()
    {
        QTest::addColumn<TestPort::Kind>("kind");
        QTest::newRow("closed") << TestPort::Closed;
        QTest::newRow("silent") << TestPort::Silent;
    }
    void unreachable()
    {
        QFETCH(TestPort::Kind, kind);
        LobbyServerProcess lobby;
        QVERIFY(start(lobby, "sqlite", { "--port-check-any-address" }));
        const TestPort port(kind);
        QVERIFY(port.port());
        QCOMPARE(check(lobby, host(lobby, Host), port.port()), "UNREACHABLE");
        QCOMPARE(metric(lobby, R"(skarnel_port_checks_total{result="unreachable"})"), 1);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("store");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("port");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QByteArray>("reason");
        const QStringList any { "--port-check-any-address" };
        for (const char *store : { "sqlite", "redis" }) {
            const auto row = [store](const char *name) -> QTestData & {
                return QTest::addRow("%s %s", store, name) << QString::fromLatin1(store);
            };
            row("wrong token") << Refusal::WrongToken << any << QByteArray()
                               << QByteArray("NOT_OK Wrong token.") << QByteArray("wrong_token");
            row("unknown game") << Refusal::UnknownGame << any << QByteArray()
                                << QByteArray("NOT_OK Game not found.")
                                << QByteArray("game_not_found");
            row("not the game's address")
                << Refusal::NotTheGamesAddress << any << QByteArray()
                << QByteArray("NOT_OK Invalid address.") << QByteArray("invalid_address");
            row("loopback without the test option")
                << Refusal::LoopbackTarget << QStringList() << QByteArray()
                << QByteArray("NOT_OK This address cannot be checked.")
                << QByteArray("address_not_checkable");
            row("udp") << Refusal::Udp << any << QByteArray()
                       << QByteArray("NOT_OK Only TCP ports can be checked.")
                       << QByteArray("not_tcp");
            for (const char *port : { "0", "65536", "077", "7777x", "-1", "" }) {
                QTest::addRow("%s port \"%s\"", store, port)
                    << QString::fromLatin1(store) << Refusal::BadPort << any << QByteArray(port)
                    << QByteArray("NOT_OK Invalid port.") << QByteArray("invalid_port");
            }
            row("second within the minute")
                << Refusal::SecondWithinMinute << any << QByteArray()
                << QByteArray("NOT_OK This game was checked less than a minute ago.")
                << QByteArray("checked_recently");
            row("another port") << Refusal::AnotherPort << any << QByteArray()
                                << QByteArray("NOT_OK Another port was checked for this game.")
                                << QByteArray("another_port_checked");
            row("network's limit")
                << Refusal::NetworkLimit << any + QStringList { "--port-checks-per-network", "1" }
                << QByteArray()
                << QByteArray("NOT_OK Too many port checks from your network; try again later.")
                << QByteArray("too_many_port_checks");
            row("checks off") << Refusal::ChecksOff << any + QStringList { "--no-port-check" }
                              << QByteArray() << QByteArray("NOT_OK Port checks are off.")
                              << QByteArray("port_checks_off");
            row("the game's requests spent") << Refusal::GameBudgetSpent << any << QByteArray()
                                             << QByteArray("NOT_OK Too many requests.")
                                             << QByteArray("too_many_requests_for_one_game");
            row("too many in flight")
                << Refusal::TooManyInFlight << any + QStringList { "--max-port-checks", "1" }
                << QByteArray() << Unavailable << QByteArray("port_checks_busy");
        }
    }
    void refusals()
    {
        QFETCH(QString, store);
        QFETCH(Refusal, refusal);
        QFETCH(QStringList, options);
        QFETCH(QByteArray, port);
        QFETCH(QByteArray, expected);
        QFETCH(QByteArray, reason);
        LobbyServerProcess lobby;
        QVERIFY(start(lobby, store, options));
        const TestPort closed(TestPort::Closed, "0.0.0.0");
        const TestPort another(TestPort::Closed, "0.0.0.0");
        const TestPort silent(TestPort::Silent, Neighbour);
        QVERIFY(closed.port() && another.port() && silent.port());
        const Game game = host(lobby, Host);
        QVERIFY(!game.token.isEmpty());
        const QByteArray target = checkTarget(game, closed.port());

        QByteArray answer;
        std::unique_ptr<PendingRequest> inFlight;
        switch (refusal) {
        case Refusal::WrongToken:
            answer = body(lobby, Host, QByteArray(target).replace(game.token, QByteArray(32, 'f')));
            break;
        case Refusal::UnknownGame:
            answer = body(lobby, Host,
                QByteArray(target).replace("game_id=" + game.id, "game_id=" + game.id + '0'));
            break;
        case Refusal::NotTheGamesAddress:
            answer = body(lobby, Neighbour, target);
            break;
        case Refusal::Udp:
            answer = body(lobby, Host, checkTarget(game, closed.port(), "udp"));
            break;
        case Refusal::BadPort:
            answer = body(lobby, Host,
                QByteArray(target).replace(
                    "port=" + QByteArray::number(closed.port()), "port=" + port));
            break;
        case Refusal::SecondWithinMinute:
            QCOMPARE(check(lobby, game, closed.port()), "UNREACHABLE");
            answer = check(lobby, game, closed.port());
            break;
        case Refusal::AnotherPort:
            QCOMPARE(check(lobby, game, closed.port()), "UNREACHABLE");
            answer = check(lobby, game, another.port());
            break;
        case Refusal::NetworkLimit:
            // One check for the network's games; another network keeps its own.
            QCOMPARE(check(lobby, game, closed.port()), "UNREACHABLE");
            QCOMPARE(check(lobby, host(lobby, Stranger), closed.port()), "UNREACHABLE");
            answer = check(lobby, host(lobby, Neighbour), closed.port());
            break;
        case Refusal::TooManyInFlight:
            inFlight = std::make_unique<PendingRequest>(
                lobby, Neighbour, checkTarget(host(lobby, Neighbour), silent.port()));
            QVERIFY(checksInFlight(lobby, 1));
            answer = check(lobby, game, closed.port());
            break;
        case Refusal::GameBudgetSpent:
            // Charged like a keep-alive: the game's few at once are gone.
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(body(lobby, Host,
                             "refresh_game.php?game_id=" + game.id + "&md5sum=" + game.token),
                    "OK");
            }
            answer = check(lobby, game, closed.port());
            break;
        case Refusal::LoopbackTarget:
        case Refusal::ChecksOff:
            answer = check(lobby, game, closed.port());
            break;
        }
        QCOMPARE(answer, expected);
        QCOMPARE(metric(lobby, "skarnel_refusals_total{reason=\"" + reason + "\"}"), 1);
        if (inFlight) {
            QCOMPARE(inFlight->body(), "UNREACHABLE");
            // A refusal spent nothing of the game's: it is checked now.
            QCOMPARE(check(lobby, game, closed.port()), "UNREACHABLE");
        }
    }

    // A check waiting on a silent host holds no event thread: with only one,
    // other requests are answered while the check is still under way.
    void servesWhileChecking()
    {
        LobbyServerProcess lobby;
        QVERIFY(start(lobby, "sqlite", { "--port-check-any-address", "--threads", "1" }));
        const TestPort silent(TestPort::Silent);
        QVERIFY(silent.port());
        PendingRequest pending(lobby, Host, checkTarget(host(lobby, Host), silent.port()));
        QVERIFY(checksInFlight(lobby, 1));
        QCOMPARE(body(lobby, Neighbour, "ip.php"), Neighbour);
        QCOMPARE(metric(lobby, "skarnel_port_checks_in_flight"), 1);
        QCOMPARE(pending.body(), "UNREACHABLE");
    }

    // SIGTERM while checks wait on a silent host: the lobby stops at once
    // (the checks end unmade, never waited out) and exits cleanly.
    void sigtermWithChecksInFlight_data() { LobbyStoreRows::add(); }
    void sigtermWithChecksInFlight()
    {
        QFETCH(QString, store);
        LobbyServerProcess lobby;
        QVERIFY(start(lobby, store, { "--port-check-any-address", "--threads", "2" }));
        std::vector<std::unique_ptr<TestPort>> ports;
        std::vector<std::unique_ptr<PendingRequest>> checks;
        for (const QByteArray from : { "127.0.40.1", "127.0.41.1", "127.0.42.1" }) {
            ports.push_back(std::make_unique<TestPort>(TestPort::Silent, from));
            QVERIFY(ports.back()->port());
            checks.push_back(std::make_unique<PendingRequest>(
                lobby, from, checkTarget(host(lobby, from), ports.back()->port())));
        }
        QVERIFY(checksInFlight(lobby, 3));
        QVERIFY(lobby.terminate());
        for (const auto &pending : checks) {
            const QByteArray answer = pending->body();
            QVERIFY2(answer.isEmpty() || answer == Unavailable, answer.constData());
        }
        QVERIFY(lobby.log().contains("stopped"));
    }
};

QTEST_GUILESS_MAIN(TestLobbyPortCheck)
#include "tst_lobbyportcheck.moc"
