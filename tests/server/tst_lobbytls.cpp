// The program's lobby client over TLS, through nginx configured from deploy/
// with a certificate authority made here, in front of the real lobby.
#include <csignal>

#include <sys/prctl.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "lobby/LobbyClient.h"
#include "lobby/LobbyEndpoints.h"
#include "lobby/LobbyReplyText.h"
#include "tests/server/LobbyServerProcess.h"
#include "tests/server/RawConnection.h"
#include "tests/server/RawHttp.h"
#include "tests/support/LobbyFetch.h"
#include "tests/support/ScriptedLobby.h"

namespace {

// Runs a tool in the given folder for up to 30 seconds; on a timeout or a non-zero exit its merged
// output is logged with the command and false is returned.
bool run(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0) {
        qWarning() << program << arguments << process.readAll();
        return false;
    }
    return true;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file yields an empty array, which callers cannot tell from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestLobbyTls final : public QObject
{
    Q_OBJECT

private:
    // Every generated file lives in the test's temporary folder and goes with it.
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    // A test CA and a certificate for 127.0.0.1 signed by it.
    bool makeCertificates()
    {
        const QString openssl = QStandardPaths::findExecutable("openssl");
        // Keys are written unencrypted (-nodes), so nginx reads them without a passphrase.
        const QStringList ecKey { "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes" };
        // The chain stops at the first failing step. The extension file names the loopback IP as
        // the server certificate's subject alternative name, the name TLS checks the address
        // against, and marks it as not a CA.
        return writeFile(
                   path("server.ext"), "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
            && run(openssl,
                QStringList { "req", "-x509" } + ecKey
                    + QStringList { "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                        "/CN=SkarnelNet test CA" },
                m_dir.path())
            && run(openssl,
                QStringList { "req" } + ecKey
                    + QStringList { "-keyout", "server.key", "-out", "server.csr", "-subj",
                        "/CN=127.0.0.1" },
                m_dir.path())
            && run(openssl,
                { "x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                    "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile",
                    "server.ext" },
                m_dir.path());
    }

    // nginx with the shipped configuration, moved onto loopback ports.
    bool startNginx()
    {
        const QString deploy = QStringLiteral(SKARNEL_SOURCE_DIR "/deploy/");
        QByteArray site = readFile(deploy + "nginx-tls.conf");
        // Ports free right now: nginx cannot be given port 0.
        m_tlsPort = unusedLoopbackPort();
        m_plainPort = unusedLoopbackPort();
        // Each shipped listen line moves to loopback on a chosen port, and the IPv6 ones are
        // dropped.
        site.replace(
            "listen 443 ssl;", "listen 127.0.0.1:" + QByteArray::number(m_tlsPort) + " ssl;");
        site.replace("listen 80;", "listen 127.0.0.1:" + QByteArray::number(m_plainPort) + ";");
        site.replace("listen [::]:443 ssl;", "");
        site.replace("listen [::]:80;", "");
        // Certificate paths, the limits include, the lobby's upstream port and the cache folder
        // are pointed at this test's files and lobby.
        site.replace(
            "/etc/letsencrypt/live/lobby.example.org/fullchain.pem", path("server.pem").toUtf8());
        site.replace(
            "/etc/letsencrypt/live/lobby.example.org/privkey.pem", path("server.key").toUtf8());
        site.replace("/etc/nginx/skarnel-lobby-limits.conf",
            (deploy + "skarnel-lobby-limits.conf").toUtf8());
        site.replace("127.0.0.1:8661", "127.0.0.1:" + QByteArray::number(m_lobby.port()));
        site.replace("/var/lib/nginx/skarnel-lobby", path("cache").toUtf8());
        // Every machine-specific line found and moved, or the test proves nothing.
        // (A moved port may well begin with 443 or 8661: only the whole number counts.)
        static const QRegularExpression shippedPort(QStringLiteral(":(443|8661)(?!\\d)"));
        // Any shipped path or port left over, or a site with no TLS listener, means the
        // replacements above no longer match the shipped file.
        if (site.contains("letsencrypt") || QString::fromUtf8(site).contains(shippedPort)
            || site.contains("include /etc/") || site.contains("/var/lib/")
            || !site.contains(" ssl;"))
            return false;
        const QByteArray folder = m_dir.path().toUtf8();
        // Workers as the test's own user, so that they may write the cache in its folder.
        const QByteArray config = QByteArray(::geteuid() == 0 ? "user root;\n" : "") + "pid "
            + folder + "/nginx.pid;\nerror_log " + folder
            + "/error.log;\nworker_processes 1;\nevents { worker_connections 64; }\nhttp {\n"
              "access_log off;\nclient_body_temp_path "
            + folder + "/body;\nproxy_temp_path " + folder + "/proxy;\nfastcgi_temp_path " + folder
            + "/fastcgi;\nuwsgi_temp_path " + folder + "/uwsgi;\nscgi_temp_path " + folder
            + "/scgi;\n" + site + "}\n";
        if (!writeFile(path("nginx.conf"), config))
            return false;

        m_nginx.setProcessChannelMode(QProcess::ForwardedChannels);
        // The child asks the kernel to kill it when the test process dies, so a crashed test
        // leaves no nginx behind.
        m_nginx.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // -p makes the test folder nginx's prefix, and "daemon off;" keeps nginx in the foreground
        // as this QProcess's own child, so its state and terminate() reach it.
        m_nginx.start(m_nginxPath,
            { "-p", m_dir.path(), "-c", path("nginx.conf"), "-e", path("error.log"), "-g",
                "daemon off;" });
        const QDeadlineTimer deadline(10000);
        // Polls the TLS port every 50 ms for up to 10 seconds, giving up at once if nginx exits;
        // on failure nginx's error log is printed.
        while (!deadline.hasExpired() && m_nginx.state() != QProcess::NotRunning) {
            RawConnection probe("127.0.0.1", m_tlsPort);
            if (probe.isConnected())
                return true;
            QThread::msleep(50);
        }
        qWarning() << readFile(path("error.log"));
        return false;
    }

    QTemporaryDir m_dir;
    LobbyServerProcess m_lobby;
    QProcess m_nginx;
    QString m_nginxPath;
    quint16 m_tlsPort = 0;
    quint16 m_plainPort = 0;

private slots:
    void initTestCase()
    {
        m_nginxPath = QStandardPaths::findExecutable("nginx", { "/usr/sbin", "/usr/local/sbin" });
        // Missing tools skip the whole test case rather than fail it.
        if (m_nginxPath.isEmpty() || QStandardPaths::findExecutable("openssl").isEmpty())
            QSKIP("needs nginx and openssl (scripts/install-deps.sh installs them)");
        QVERIFY(makeCertificates());
        // The lobby trusts loopback, the address nginx connects from, as its proxy.
        QVERIFY2(m_lobby.start({ "--db", ":memory:", "--trusted-proxy", "127.0.0.1" }),
            qPrintable(m_lobby.error()));
        // Certificates first and lobby next: nginx's configuration needs both the certificate
        // files and the lobby's port.
        QVERIFY(startNginx());
    }

    void cleanupTestCase()
    {
        m_nginx.terminate();
        m_nginx.waitForFinished(5000);
    }

    void hostingOverTls()
    {
        // A client that trusts the test CA.
        LobbyClient client({}, path("ca.pem"));
        const QString base = QStringLiteral("https://127.0.0.1:%1/skarnel/").arg(m_tlsPort);
        QCOMPARE(fetchBody(client, LobbyEndpoints::publicAddress(base)), "127.0.0.1");
        const QString reply = QString::fromUtf8(
            fetchBody(client, LobbyEndpoints::addGame(base, "10.0.0.7", "over TLS", false)));
        const LobbyReplyText::RegisteredGame game = LobbyReplyText::registration(reply);
        QVERIFY2(!LobbyReplyText::isRefusal(reply) && !game.token.isEmpty(), qPrintable(reply));
        // The description closes its record, so " over TLS<BR>" appears in the list.
        QVERIFY(fetchBody(client, LobbyEndpoints::gameList(base)).contains(" over TLS<BR>"));
        QCOMPARE(
            fetchBody(client, LobbyEndpoints::refreshGame(base, game.gameId, game.token)), "OK");
        QCOMPARE(
            fetchBody(client, LobbyEndpoints::removeHost(base, game.gameId, game.token)), "OK");
        // The token went only through the tunnel, and the lobby's log masks it.
        QVERIFY(!m_lobby.log().contains(game.token.toUtf8()));
    }

    void unknownAuthorityIsRefused()
    {
        LobbyClient client; // the system's store, which never heard of the test CA
        const QString base = QStringLiteral("https://127.0.0.1:%1/skarnel/").arg(m_tlsPort);
        const QByteArray before = m_lobby.log();
        const QString refused
            = fetch(client, LobbyEndpoints::version(base))
                  .failure.value_or(LobbyFailure { LobbyFailure::Kind::Transport, 0, "(trusted)" })
                  .detail;
        QVERIFY2(refused.contains("certificate"), qPrintable(refused));
        QCOMPARE(m_lobby.log(), before); // nothing reached the lobby
    }

    void forgedForwardingIsIgnored()
    {
        // A player who writes his own X-Forwarded-For through the proxy is
        // still known by the address the proxy saw.
        RawConnection player("127.0.0.7", m_plainPort);
        // An HTTP/1.0 request carrying a forged forwarding header.
        QVERIFY(player.send(
            lobbyRequest("/skarnel/ip.php", "HTTP/1.0", "X-Forwarded-For: 203.0.113.9\r\n")));
        // The reply must name the player's own connecting address, not the forged one.
        QCOMPARE(replyBodies(player.readAll()), QList<QByteArray> { "127.0.0.7" });
    }

    void operatorViewsThroughTheProxy()
    {
        // A proxied caller is never loopback: it registers a LAN address.
        const QByteArray game = RawHttp::lobby(
            m_plainPort, "add_game.php?ip_addr=192.168.1.8&desc=Proxied&pass=0", "127.0.0.8")
                                    .body;
        QVERIFY2(!game.startsWith("NOT_OK") && !game.isEmpty(), game.constData());
        // Each operator view, the root, the lobby folder and the JSON list, answers 200 and shows
        // the game just registered.
        for (const QByteArray target : { "/", "/skarnel/", "/skarnel/games.json" }) {
            const RawHttp::Reply view = RawHttp::get(m_plainPort, target, "127.0.0.8");
            QCOMPARE(view.status, 200);
            QVERIFY2(view.body.contains("Proxied"), target.constData());
        }
        // The root page must carry a policy that denies everything by default.
        QVERIFY(RawHttp::get(m_plainPort, "/")
                    .header("Content-Security-Policy")
                    .contains("default-src 'none'"));
        // nginx keeps the views for a second: asked again, one comes from its cache.
        QTRY_COMPARE_WITH_TIMEOUT(
            RawHttp::get(m_plainPort, "/skarnel/games.json").header("X-Cache-Status"),
            QByteArray("HIT"), 10000);

        // What is for the lobby's own machine never passes, and never reaches the lobby.
        const QByteArray before = m_lobby.log();
        // Metrics, health and the admin POST are refused with 403, and the unchanged log shows
        // none of them reached the lobby.
        QCOMPARE(RawHttp::get(m_plainPort, "/metrics", "127.0.0.8").status, 403);
        QCOMPARE(RawHttp::get(m_plainPort, "/healthz", "127.0.0.8").status, 403);
        QCOMPARE(RawHttp::send(m_plainPort, "POST", "/admin/unlist?id=1", "127.0.0.8").status, 403);
        QCOMPARE(m_lobby.log(), before);
    }

    void plainHttpThroughTheProxy()
    {
        LobbyClient client;
        const QString base = QStringLiteral("http://127.0.0.1:%1/skarnel/").arg(m_plainPort);
        QCOMPARE(fetchBody(client, LobbyEndpoints::version(base)), "SkarnelNet v.1.3");
        // The connection must already be closed after the reply.
        QVERIFY(!client.isConnected()); // closed after each reply, like the lobby itself
    }
};

QTEST_GUILESS_MAIN(TestLobbyTls)
#include "tst_lobbytls.moc"
