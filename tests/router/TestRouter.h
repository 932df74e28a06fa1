#pragma once

#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <string_view>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include "common/UniqueFd.h"
#include "tests/router/NamespaceThread.h"

// The test router of tests/router/test-router.sh around the calling test:
// its thread (and every thread and process it starts later) becomes the home
// host, 192.0.2.10; the router (192.0.2.1, and 203.0.113.1 outside) and the
// outside host (203.0.113.50) are threads in namespaces of their own, and
// miniupnpd runs in the router's. Everything goes with the object.
class TestRouter final
{
public:
    static inline const QHostAddress Lan { QStringLiteral("192.0.2.1") };
    static inline const QHostAddress Wan { QStringLiteral("203.0.113.1") };
    static inline const QHostAddress Home { QStringLiteral("192.0.2.10") };
    static inline const QHostAddress Outside { QStringLiteral("203.0.113.50") };

    // The script and miniupnpd come from the test's environment
    // (SKARNEL_TEST_ROUTER, SKARNEL_MINIUPNPD).
    TestRouter()
        : m_script(qEnvironmentVariable("SKARNEL_TEST_ROUTER"))
        , m_miniupnpd(qEnvironmentVariable("SKARNEL_MINIUPNPD"))
    { }
    TestRouter(const TestRouter &) = delete;
    TestRouter &operator=(const TestRouter &) = delete;
    ~TestRouter() { stop(); }

    // Why there can be no router here (the test skips), or empty.
    static QString unavailable()
    {
        if (::geteuid() != 0)
            return QStringLiteral("needs root to make network namespaces");
        return {};
    }

    // Makes the namespaces and joins them. False, with error(), if it could
    // not; a failed unshare() is a reason to skip (see unavailable()).
    bool up()
    {
        if (!QFileInfo(m_miniupnpd).isExecutable())
            return fail(QStringLiteral("no miniupnpd at \"%1\"").arg(m_miniupnpd));
        if (::unshare(CLONE_NEWNET) != 0) {
            m_noNamespace = true;
            return fail(QStringLiteral("no network namespace: %1").arg(std::strerror(errno)));
        }
        m_router = std::make_unique<NamespaceThread>();
        m_outside = std::make_unique<NamespaceThread>();
        if (m_router->error() != 0 || m_outside->error() != 0)
            return fail(QStringLiteral("no namespace for the router or the outside host"));
        return script({ QStringLiteral("up"), QString::number(::getpid()),
            QString::number(m_router->tid()), QString::number(m_outside->tid()) });
    }
    bool noNamespace() const { return m_noNamespace; }
    QString error() const { return m_error; }

    // (Re)starts miniupnpd with no mapping, offering NAT-PMP/PCP and UPnP-IGD
    // as asked, and waits until it listens. With both off nothing answers on
    // the router (miniupnpd will not run so).
    bool start(bool natPmp, bool upnp)
    {
        stop();
        const auto yesNo
            = [](bool on) { return on ? QStringLiteral("yes") : QStringLiteral("no"); };
        if (!script({ QStringLiteral("config"), QString::number(m_router->tid()), m_folder.path(),
                yesNo(natPmp), yesNo(upnp) }))
            return false;
        if (!natPmp && !upnp)
            return true;
        m_daemon = std::make_unique<QProcess>();
        m_daemon->setProcessChannelMode(QProcess::MergedChannels);
        // Ends with the test, however the test ends.
        m_daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        m_daemon->start(m_script,
            { QStringLiteral("serve"), QString::number(m_router->tid()), m_miniupnpd,
                m_folder.path() });
        const QByteArray ready
            = natPmp ? "Listening for NAT-PMP/PCP traffic" : "HTTP listening on port";
        QByteArray log;
        const QDeadlineTimer deadline(10000);
        while (!(log += m_daemon->readAll()).contains(ready)) {
            if (deadline.hasExpired() || m_daemon->state() == QProcess::NotRunning)
                return fail(QStringLiteral("miniupnpd did not start: ") + QString::fromUtf8(log));
            m_daemon->waitForReadyRead(100);
        }
        // miniupnpd says it listens for HTTP before it opens its SSDP socket,
        // which UPnP's discovery needs.
        while (upnp && !routerListensUdp(SsdpPort)) {
            if (deadline.hasExpired() || m_daemon->state() == QProcess::NotRunning)
                return fail(QStringLiteral("miniupnpd opened no SSDP socket: ")
                    + QString::fromUtf8(log + m_daemon->readAll()));
            QThread::msleep(10);
        }
        return true;
    }
    void stop()
    {
        if (!m_daemon)
            return;
        m_daemon->kill();
        m_daemon->waitForFinished();
        m_daemon.reset();
    }

    // From now until the next start() the router drops all the home network
    // sends it: a router that never answers.
    bool silence()
    {
        return script({ QStringLiteral("silence"), QString::number(m_router->tid()) });
    }

    // The forwarding rules miniupnpd has made, one an entry.
    QStringList mappings()
    {
        QByteArray output;
        if (!script({ QStringLiteral("mappings"), QString::number(m_router->tid()) }, &output))
            return { QStringLiteral("(could not list)") };
        return QString::fromLatin1(output).split(u'\n', Qt::SkipEmptyParts);
    }

    NamespaceThread &outside() { return *m_outside; }
    pid_t outsideId() const { return m_outside->tid(); }

    // Run on the outside host: a TCP connection to the router's external
    // address, or a datagram socket towards it, within a second, and `line`
    // sent (nothing if empty); else nothing. The socket stays open for what
    // the game answers.
    static UniqueFd sendFromOutside(int type, quint16 port, std::string_view line = "hello\n")
    {
        UniqueFd socket(::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
        if (!socket.isValid())
            return {};
        sockaddr_in router {};
        router.sin_family = AF_INET;
        router.sin_port = htons(port);
        router.sin_addr.s_addr = htonl(Wan.toIPv4Address());
        if (::connect(socket.get(), reinterpret_cast<const sockaddr *>(&router), sizeof router) != 0
            && errno != EINPROGRESS)
            return {};
        pollfd entry { socket.get(), POLLOUT, 0 };
        if (::poll(&entry, 1, 1000) != 1)
            return {};
        int error = 0;
        socklen_t size = sizeof error;
        ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size);
        if (error != 0)
            return {};
        if (!line.empty()
            && ::send(socket.get(), line.data(), line.size(), MSG_NOSIGNAL)
                != static_cast<ssize_t>(line.size()))
            return {};
        return socket;
    }

private:
    static constexpr quint16 SsdpPort = 1900;

    // Whether a UDP socket in the router's namespace is bound to the port.
    bool routerListensUdp(quint16 port) const
    {
        QFile table(QStringLiteral("/proc/%1/net/udp").arg(m_router->tid()));
        if (!table.open(QIODevice::ReadOnly))
            return false;
        // "  sl  local_address ...", then "   0: 00000000:076C ..." a socket.
        const QByteArray bound
            = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0') + ' ';
        for (const QByteArray &line : table.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 1 && (fields.at(1) + ' ').endsWith(bound))
                return true;
        }
        return false;
    }

    bool fail(const QString &error)
    {
        m_error = error;
        return false;
    }
    bool script(const QStringList &arguments, QByteArray *output = nullptr)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(m_script, arguments);
        if (!process.waitForFinished(30000))
            return fail(QStringLiteral("test-router.sh %1 did not end").arg(arguments.join(u' ')));
        if (output)
            *output = process.readAllStandardOutput();
        if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return fail(QStringLiteral("test-router.sh %1 failed").arg(arguments.join(u' ')));
        return true;
    }

    QString m_script;
    QString m_miniupnpd;
    QString m_error;
    bool m_noNamespace = false;
    QTemporaryDir m_folder;
    std::unique_ptr<NamespaceThread> m_router;
    std::unique_ptr<NamespaceThread> m_outside;
    std::unique_ptr<QProcess> m_daemon;
};
