#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/SingleInstance.h"
#include "tests/support/ChildProcess.h"

namespace {

constexpr int WaitMs = 10000;

// One run of the probe program. A clean end removes its lock and socket files.
class Probe final : public ChildProcess
{
public:
    explicit Probe(const QString &key)
        : ChildProcess(QStringLiteral(INSTANCE_PROBE_PATH), { key }, End::TerminateFirst)
    { }
};

// Every test gets keys of its own so that a leftover from one cannot decide another.
QString uniqueKey(const char *name)
{
    return QStringLiteral("t-%1-%2")
        .arg(QLatin1String(name))
        .arg(QCoreApplication::applicationPid());
}

} // namespace

class tst_SingleInstance final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void keysAreUsableNames_data();
    void keysAreUsableNames();
    void keysDifferingInReplacedCharactersStayApart();

    void secondStartActivatesFirst();
    void simultaneousStartsLeaveOneFirst();
    void startAfterFirstEndsRunsAsFirst_data();
    void startAfterFirstEndsRunsAsFirst();
    void differentKeysRunSideBySide();
    void secondStartEndsWhenFirstIsUnreachable();

private:
    QTemporaryDir m_runtimeDir { QStringLiteral("/tmp/skarnel-run-XXXXXX") };
};

void tst_SingleInstance::initTestCase()
{
    // A private runtime folder with a short path, so that a socket address
    // fits there however deep the build folder lies; the probes inherit it.
    QVERIFY(m_runtimeDir.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtimeDir.path()));
    QVERIFY(QFile::setPermissions(
        m_runtimeDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(QFileInfo(QStringLiteral(INSTANCE_PROBE_PATH)).isExecutable());
}

void tst_SingleInstance::keysAreUsableNames_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("plain") << QStringLiteral("skarnelnet");
    QTest::newRow("extension") << QStringLiteral("SkarnelNet.exe");
    QTest::newRow("slash and space") << QStringLiteral("../my lobby/evil");
    QTest::newRow("dot dot") << QStringLiteral("..");
    QTest::newRow("non-ascii") << QStringLiteral(u"pelí-äö.exe");
    QTest::newRow("very long") << QString(300, u'x');
}

// Whatever the key, the lock and the socket land inside one folder, with a
// socket address short enough to bind, and the guard works in both roles.
void tst_SingleInstance::keysAreUsableNames()
{
    QFETCH(QString, key);
    key += QString::number(QCoreApplication::applicationPid());

    auto first = std::make_unique<SingleInstance>(key);
    QVERIFY(first->isFirstInstance());
    // Both files stay in the user's private runtime folder, whatever the key.
    const QString runtimeDir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    QCOMPARE(QFileInfo(first->lockFilePath()).absolutePath(), runtimeDir);
    QCOMPARE(QFileInfo(first->serverName()).absolutePath(), runtimeDir);
    QVERIFY(!QFileInfo(first->lockFilePath()).fileName().startsWith(u'.'));
    QVERIFY(QFile::exists(first->lockFilePath()));
    QVERIFY(QFile::encodeName(first->serverName()).size() < 108);

    QSignalSpy activated(first.get(), &SingleInstance::activationRequested);
    {
        SingleInstance second(key);
        QVERIFY(!second.isFirstInstance());
        QVERIFY(second.sendActivate());
    }
    QVERIFY(activated.wait(WaitMs));
    QCOMPARE(activated.size(), 1);

    const QString lockPath = first->lockFilePath();
    const QString socketPath = first->serverName();
    first.reset();
    QVERIFY(!QFile::exists(lockPath));
    QVERIFY(!QFile::exists(socketPath));

    SingleInstance again(key);
    QVERIFY(again.isFirstInstance());
}

void tst_SingleInstance::keysDifferingInReplacedCharactersStayApart()
{
    const QString base = uniqueKey("apart");
    SingleInstance slash(base + QStringLiteral("a/b"));
    SingleInstance underscore(base + QStringLiteral("a_b"));
    SingleInstance upper(base.toUpper() + QStringLiteral("a_b"));
    QVERIFY(slash.isFirstInstance());
    QVERIFY(underscore.isFirstInstance());
    QVERIFY(upper.isFirstInstance());
}

void tst_SingleInstance::secondStartActivatesFirst()
{
    const QString key = uniqueKey("activate");
    Probe first(key);
    QTRY_VERIFY_WITH_TIMEOUT(first.said("first"), WaitMs);

    Probe second(key);
    QVERIFY(second.process().waitForFinished(WaitMs));
    QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.process().exitCode(), 0);
    QVERIFY(second.said("second"));
    QTRY_VERIFY_WITH_TIMEOUT(first.said("activated"), WaitMs);
    QVERIFY(!first.finished());
}

void tst_SingleInstance::simultaneousStartsLeaveOneFirst()
{
    const QString key = uniqueKey("race");
    std::vector<std::unique_ptr<Probe>> probes;
    probes.reserve(10);
    for (int i = 0; i < 10; ++i)
        probes.push_back(std::make_unique<Probe>(key));

    // Every start either ends as a second copy or settles as the first.
    for (const auto &probe : probes) {
        QTRY_VERIFY_WITH_TIMEOUT(probe->said("first") || probe->finished(), WaitMs);
    }
    int firsts = 0;
    for (const auto &probe : probes) {
        if (probe->said("first")) {
            ++firsts;
            QVERIFY(!probe->finished());
        } else {
            QVERIFY(probe->said("second"));
            QCOMPARE(probe->process().exitCode(), 0);
        }
    }
    QCOMPARE(firsts, 1);
}

void tst_SingleInstance::startAfterFirstEndsRunsAsFirst_data()
{
    QTest::addColumn<bool>("crash");
    QTest::newRow("terminated") << false;
    QTest::newRow("killed") << true;
}

// A copy that died leaves its lock and socket files behind; the next start
// must take both over and be reachable by the start after it.
void tst_SingleInstance::startAfterFirstEndsRunsAsFirst()
{
    QFETCH(bool, crash);
    const QString key = uniqueKey(crash ? "killed" : "terminated");
    const SingleInstance paths(key);
    {
        Probe earlier(key);
        QTRY_VERIFY_WITH_TIMEOUT(earlier.said("first"), WaitMs);
        if (crash)
            earlier.process().kill();
        else
            earlier.process().terminate();
        QVERIFY(earlier.process().waitForFinished(WaitMs));
        if (crash) {
            QVERIFY(QFile::exists(paths.lockFilePath()));
        } else {
            QCOMPARE(earlier.process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(earlier.process().exitCode(), 0);
            QVERIFY(!QFile::exists(paths.lockFilePath()));
        }
    }

    Probe next(key);
    QTRY_VERIFY_WITH_TIMEOUT(next.said("first"), WaitMs);
    Probe later(key);
    QVERIFY(later.process().waitForFinished(WaitMs));
    QVERIFY(later.said("second"));
    QTRY_VERIFY_WITH_TIMEOUT(next.said("activated"), WaitMs);
}

// Different executable names are different programs.
void tst_SingleInstance::differentKeysRunSideBySide()
{
    const QString keyA = uniqueKey("side-a");
    const QString keyB = uniqueKey("side-b");
    Probe a(keyA);
    Probe b(keyB);
    QTRY_VERIFY_WITH_TIMEOUT(a.said("first"), WaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(b.said("first"), WaitMs);

    Probe secondA(keyA);
    QVERIFY(secondA.process().waitForFinished(WaitMs));
    QVERIFY(secondA.said("second"));
    QTRY_VERIFY_WITH_TIMEOUT(a.said("activated"), WaitMs);
    QVERIFY(!b.said("activated"));
}

// A first copy that holds the lock but does not listen yet is still starting
// up: the later start must not wait for it, nor run as a second program.
void tst_SingleInstance::secondStartEndsWhenFirstIsUnreachable()
{
    const QString key = uniqueKey("unreachable");
    const SingleInstance paths(key);
    QLockFile held(paths.lockFilePath());
    QVERIFY(held.tryLock(0));

    Probe second(key);
    QVERIFY(second.process().waitForFinished(WaitMs));
    QCOMPARE(second.process().exitCode(), 0);
    QVERIFY(second.said("second"));
}

QTEST_GUILESS_MAIN(tst_SingleInstance)
#include "tst_singleinstance.moc"
