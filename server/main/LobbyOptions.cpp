#include "server/main/LobbyOptions.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include "server/net/TrustedProxies.h"

namespace {

bool readInt(const QString &text, int minimum, int &out)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < minimum)
        return false;
    out = value;
    return true;
}

bool readDouble(const QString &text, double &out)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || value < 0)
        return false;
    out = value;
    return true;
}

} // namespace

std::optional<ServerOptions> parseLobbyOptions(int argc, char **argv, int &exitCode)
{
    ServerOptions options;
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("SkarnelNet lobby service: keeps the list of open games.\n"
                       "skarnel-lobby unlist <id> [--listen address] [--port port] removes a "
                       "game from the lobby running there."));
    const QCommandLineOption help(
        QStringList { "h", "help" }, QStringLiteral("Show this help and exit."));
    const auto option = [](const char *name, const char *description, const QString &value) {
        return QCommandLineOption(QString::fromLatin1(name),
            QString::fromLatin1(description) + QStringLiteral(" Default: ") + value
                + QLatin1Char('.'),
            QStringLiteral("value"), value);
    };
    const auto number = [](auto value) { return QString::number(value); };
    const QCommandLineOption listen
        = option("listen", "Address to listen on.", QString::fromStdString(options.listenAddress));
    const QCommandLineOption port
        = option("port", "TCP port; 0 picks a free one.", number(options.port));
    const QCommandLineOption db = option("db", "SQLite database file; :memory: keeps nothing.",
        QString::fromStdString(options.databasePath));
    const QCommandLineOption redis(QStringLiteral("redis"),
        QStringLiteral("Keep the games in this Redis, shared by every lobby node pointed at it, "
                       "instead of the database: redis://[:password@]host[:port][/db] or the "
                       "path of a Unix socket (optionally ?db=N)."),
        QStringLiteral("address"));
    const QCommandLineOption redisTimeout = option("redis-timeout",
        "Milliseconds to wait for Redis to connect or to answer a command.",
        number(options.redisTimeout.count()));
    const LobbyLimits &defaults = options.limits;
    const QCommandLineOption expiry
        = option("expiry", "Seconds after which a game not kept alive is dropped.",
            number(std::chrono::duration_cast<std::chrono::seconds>(defaults.expiry).count()));
    const QCommandLineOption title = option("version-title", "Title of the newest client version.",
        QString::fromStdString(options.versionTitle));
    const QCommandLineOption perAddress = option("max-games-per-address",
        "Live games one caller address may register (a LAN party behind one address hosts "
        "about a dozen); 0: no limit.",
        number(defaults.maxGamesPerAddress));
    const QCommandLineOption perNetwork = option("max-games-per-network",
        "Live games callers of one IPv4 /24 or IPv6 /64 may register; an IPv6 /48, what one "
        "household is given, may register twice as many, and its callers add at most twice "
        "as many players to any one game (a player counts once per IPv4 address or IPv6 /64); "
        "0: no limit.",
        number(defaults.maxGamesPerNetwork));
    const QCommandLineOption maxGames
        = option("max-games", "Live games in all; 0: no limit.", number(defaults.maxGames));
    const QCommandLineOption rate
        = option("rate", "Requests per second one caller address may make; 0: no limit.",
            number(defaults.requestsPerSecond));
    const QCommandLineOption burst = option(
        "burst", "Requests one caller address may make at once.", number(defaults.requestBurst));
    const QCommandLineOption networkRate = option("network-rate",
        "Requests per second the callers of one IPv4 /24 or IPv6 /64 may make; 0: no limit.",
        number(defaults.networkRequestsPerSecond));
    const QCommandLineOption networkBurst
        = option("network-burst", "Requests the callers of one network may make at once.",
            number(defaults.networkRequestBurst));
    const QCommandLineOption queryLength = option("max-query-length",
        "Longest query string in bytes; 0: no limit.", number(options.maxQueryLength));
    const QCommandLineOption threads = option("threads",
        "Event loop threads; each holds any number of connections.", number(options.threads));
    const QCommandLineOption connections
        = option("max-connections", "Open connections in all.", number(options.maxConnections));
    const QCommandLineOption connectionsPerAddress = option("max-connections-per-address",
        "Open connections from one caller address; a newcomer over this or any connection cap "
        "takes the place of the oldest idle connection there, so only connections being "
        "answered at the same moment count against a LAN party behind one address; 0: no "
        "limit (off behind a trusted proxy).",
        number(options.maxConnectionsPerAddress));
    const QCommandLineOption connectionsPerNetwork = option("max-connections-per-network",
        "Open connections from one IPv4 /24 or IPv6 /64; an IPv6 /48 may hold twice as many; "
        "0: no limit (off behind a trusted proxy).",
        number(options.maxConnectionsPerNetwork));
    const QCommandLineOption requestTimeout = option("request-timeout",
        "Seconds a connection has to send a whole request, from its opening or from the "
        "previous reply, and to be answered; idle connections close after it.",
        number(double(options.requestTimeout.count()) / 1000.0));
    const QCommandLineOption sendRate = option("min-send-rate",
        "KiB per second a caller must read a reply at: a reply may take this much longer "
        "than the request time-out by its size; 0: no more time than the time-out.",
        number(options.minSendRate / 1024));
    const QCommandLineOption requestSize
        = option("max-request-size", "Bytes of request line and headers together (at least 4096).",
            number(options.maxRequestSize));
    const QCommandLineOption proxies = option("trusted-proxy",
        "Reverse proxy whose X-Forwarded-For header names the caller: an address or "
        "address/prefix; repeat or separate by commas.",
        QStringLiteral("none"));
    const QCommandLineOption banFile(QStringLiteral("ban-file"),
        QStringLiteral("File of banned callers, read at start and on SIGHUP: one address or "
                       "address/prefix a line, optionally followed by the reason they are told; "
                       "\"#\" starts a comment."),
        QStringLiteral("path"));
    const QCommandLineOption metricsFrom = option("metrics-from",
        "Addresses or address/prefix that may read /metrics and unlist games; repeat or "
        "separate by commas.",
        QStringLiteral("127.0.0.0/8,::1"));
    const QCommandLineOption unlistHold
        = option("unlist-hold", "Seconds the owner of an unlisted game may not register games.",
            number(options.unlistHold.count()));
    const QCommandLineOption noPortCheck(QStringLiteral("no-port-check"),
        QStringLiteral("Answer no port checks (check_port.php): a host is told they are off."));
    const QCommandLineOption portChecksInFlight = option("max-port-checks",
        "Port checks in flight at once; each holds a connection for up to 3 s, and callers "
        "past this are told to try again later.",
        number(options.maxPortChecks));
    const QCommandLineOption portChecksPerNetwork = option("port-checks-per-network",
        "Port checks a minute for the games of one IPv4 /24 or IPv6 /64 (each game may be "
        "checked once a minute, on one port); 0: no limit.",
        number(defaults.portChecksPerNetwork));
    const QCommandLineOption portCheckAnyAddress(QStringLiteral("port-check-any-address"),
        QStringLiteral("For tests only: also check games at loopback, private and link-local "
                       "addresses, which no one on the internet can reach."));
    parser.addOptions({ help, listen, port, db, redis, redisTimeout, expiry, title, perAddress,
        perNetwork, maxGames, rate, burst, networkRate, networkBurst, queryLength, threads,
        connections, connectionsPerAddress, connectionsPerNetwork, requestTimeout, sendRate,
        requestSize, proxies, banFile, metricsFrom, unlistHold, noPortCheck, portChecksInFlight,
        portChecksPerNetwork, portCheckAnyAddress });

    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        exitCode = 2;
        return std::nullopt;
    }
    if (parser.isSet(help)) {
        // Without an application object Qt cannot name the executable itself.
        QString text = parser.helpText();
        text.replace(QStringLiteral("<executable_name>"), QStringLiteral("skarnel-lobby"));
        std::fprintf(stdout, "%s", qPrintable(text));
        exitCode = 0;
        return std::nullopt;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "unexpected argument: %s\n",
            qPrintable(parser.positionalArguments().constFirst()));
        exitCode = 2;
        return std::nullopt;
    }

    int expirySeconds = 0;
    int queryBytes = 0;
    int requestBytes = 0;
    double timeoutSeconds = 0;
    double sendKiB = 0;
    int redisTimeoutMs = 0;
    LobbyLimits &limits = options.limits;
    // The first option with a bad value, named in the error so that the
    // operator need not guess which of many it was.
    const QCommandLineOption *badOption = nullptr;
    const auto check = [&](const QCommandLineOption &option, bool valid) {
        if (!valid && !badOption)
            badOption = &option;
    };
    check(port, readInt(parser.value(port), 0, options.port) && options.port <= 65535);
    check(expiry, readInt(parser.value(expiry), 1, expirySeconds));
    check(redisTimeout, readInt(parser.value(redisTimeout), 1, redisTimeoutMs));
    check(perAddress, readInt(parser.value(perAddress), 0, limits.maxGamesPerAddress));
    check(perNetwork, readInt(parser.value(perNetwork), 0, limits.maxGamesPerNetwork));
    check(maxGames, readInt(parser.value(maxGames), 0, limits.maxGames));
    check(rate, readDouble(parser.value(rate), limits.requestsPerSecond));
    check(burst, readDouble(parser.value(burst), limits.requestBurst));
    check(networkRate, readDouble(parser.value(networkRate), limits.networkRequestsPerSecond));
    check(networkBurst, readDouble(parser.value(networkBurst), limits.networkRequestBurst));
    check(queryLength, readInt(parser.value(queryLength), 0, queryBytes));
    check(threads, readInt(parser.value(threads), 1, options.threads));
    check(connections, readInt(parser.value(connections), 1, options.maxConnections));
    check(connectionsPerAddress,
        readInt(parser.value(connectionsPerAddress), 0, options.maxConnectionsPerAddress));
    check(connectionsPerNetwork,
        readInt(parser.value(connectionsPerNetwork), 0, options.maxConnectionsPerNetwork));
    check(sendRate, readDouble(parser.value(sendRate), sendKiB));
    check(requestTimeout,
        readDouble(parser.value(requestTimeout), timeoutSeconds) && timeoutSeconds >= 0.1);
    check(requestSize, readInt(parser.value(requestSize), 4096, requestBytes));
    for (const QString &value : parser.values(proxies)) {
        for (const QString &entry : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (entry != QLatin1String("none"))
                options.trustedProxies.push_back(entry.trimmed().toStdString());
        }
    }
    check(portChecksInFlight, readInt(parser.value(portChecksInFlight), 1, options.maxPortChecks));
    check(portChecksPerNetwork,
        readInt(parser.value(portChecksPerNetwork), 0, limits.portChecksPerNetwork));
    options.portChecks = !parser.isSet(noPortCheck);
    options.portCheckAnyAddress = parser.isSet(portCheckAnyAddress);
    int holdSeconds = 0;
    check(unlistHold, readInt(parser.value(unlistHold), 0, holdSeconds));
    options.unlistHold = std::chrono::seconds(holdSeconds);
    options.metricsFrom.clear();
    for (const QString &value : parser.values(metricsFrom)) {
        for (const QString &entry : value.split(QLatin1Char(','), Qt::SkipEmptyParts))
            options.metricsFrom.push_back(entry.trimmed().toStdString());
    }
    if (!badOption && !TrustedProxies::parse(options.metricsFrom)) {
        std::fprintf(stderr, "invalid --metrics-from value; see --help\n");
        exitCode = 2;
        return std::nullopt;
    }
    options.banFile = parser.value(banFile).toStdString();
    if (!badOption && !TrustedProxies::parse(options.trustedProxies)) {
        std::fprintf(stderr, "invalid --trusted-proxy value; see --help\n");
        exitCode = 2;
        return std::nullopt;
    }
    if (badOption) {
        std::fprintf(stderr, "invalid value for --%s: \"%s\"; see --help\n",
            qPrintable(badOption->names().constFirst()), qPrintable(parser.value(*badOption)));
        exitCode = 2;
        return std::nullopt;
    }
    limits.expiry = std::chrono::seconds(expirySeconds);
    options.redisTimeout = std::chrono::milliseconds(redisTimeoutMs);
    options.maxQueryLength = std::size_t(queryBytes);
    options.maxRequestSize = std::size_t(requestBytes);
    options.requestTimeout = std::chrono::milliseconds(qRound64(timeoutSeconds * 1000));
    options.minSendRate = sendKiB * 1024;
    options.listenAddress = parser.value(listen).toStdString();
    options.databasePath = parser.value(db).toStdString();
    options.redis = parser.value(redis).toStdString();
    options.versionTitle = parser.value(title).toStdString();
    if (parser.isSet(redis) && parser.isSet(db)) {
        std::fprintf(stderr, "--redis and --db exclude each other\n");
        exitCode = 2;
        return std::nullopt;
    }
    exitCode = 0;
    return options;
}
