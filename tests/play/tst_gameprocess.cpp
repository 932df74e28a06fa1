/*
 * Tests GameProcess, which starts a game in its own folder and reports its end, and GameWatch,
 * which signals when a watched game ends. A copied test game writes its pid, session, folder,
 * arguments and inherited descriptors to a record file and runs until its stop file appears or its
 * time runs out; both paths reach it through the environment. initTestCase builds the folders and
 * opens stray descriptors. init gives each test a fresh stop file and record and moves away from
 * the game folder, and cleanup writes the stop file. Helpers read /proc to find this process's
 * children and zombies. main also serves as a short-lived launcher client.
 */
#include <csignal>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "play/GameProcess.h"
#include "play/GameWatch.h"
#include "tests/support/OpenResources.h"

using namespace std::chrono_literals;

namespace {

// Set when the test executable runs as a short-lived client that starts a
// game and exits at once.
constexpr char LauncherVariable[] = "SKARNEL_TEST_LAUNCH_AND_EXIT";

// Filled from one record file; a line that is absent leaves its field 0 or empty.
struct GameRecord
{
    qint64 pid = 0;
    qint64 sid = 0;
    QString cwd;
    QStringList arguments;
    QStringList descriptors;
};

// A missing file gives an empty record. Each line is matched by its prefix, and unknown lines are
// skipped; "fd:" is one character shorter, hence mid(3).
GameRecord readRecord(const QString &path)
{
    GameRecord record;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return record;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith("pid:"))
            record.pid = line.mid(4).toLongLong();
        else if (line.startsWith("sid:"))
            record.sid = line.mid(4).toLongLong();
        else if (line.startsWith("cwd:"))
            record.cwd = line.mid(4);
        else if (line.startsWith("arg:"))
            record.arguments << line.mid(4);
        else if (line.startsWith("fd:"))
            record.descriptors << line.mid(3);
    }
    return record;
}

struct ProcessStat
{
    pid_t pid = 0;
    char state = 0;
    pid_t ppid = 0;
};

// The "state" and "ppid" fields of /proc/<pid>/stat; the name before them
// may hold blanks and parentheses, so they are read after its last ')'.
std::optional<ProcessStat> processStat(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.readAll();
    // Skips ") " after the last ')': for "123 (a b) S 1 ...", fields[0] is "S" and fields[1] is
    // "1".
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    // A short or unreadable stat counts as no process.
    if (fields.size() < 2)
        return std::nullopt;
    return ProcessStat { pid, fields[0].isEmpty() ? char(0) : fields[0][0],
        static_cast<pid_t>(fields[1].toLongLong()) };
}

// Every process whose parent we are, zombies included, as "pid:state".
QStringList ourChildren()
{
    QStringList children;
    // Only the numeric entries of /proc are processes; the others are skipped.
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const pid_t pid = entry.toInt(&isPid);
        if (!isPid)
            continue;
        if (const auto stat = processStat(pid); stat && stat->ppid == getpid())
            children << QStringLiteral("%1:%2").arg(pid).arg(QChar(stat->state));
    }
    return children;
}

bool isAlive(pid_t pid)
{
    const auto stat = processStat(pid);
    // A zombie ('Z'), a dead entry ('X') or a missing process counts as not alive.
    return stat && stat->state != 'Z' && stat->state != 'X';
}

} // namespace

class GameProcessTest final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startsGameInItsFolder_data();
    void startsGameInItsFolder();
    void unstartableGameGivesInvalidRecord_data();
    void unstartableGameGivesInvalidRecord();
    void waitSeesEveryKindOfEnd_data();
    void waitSeesEveryKindOfEnd();
    void leavesNoZombieThreadOrDescriptor();
    void gameOutlivesItsRecord();
    void gameOutlivesTheClient();

    void watchReportsEveryKindOfEnd_data();
    void watchReportsEveryKindOfEnd();
    void watchDroppedWhileGameRuns_data();
    void watchDroppedWhileGameRuns();
    void watchRefusesInvalidRecord();
    void watchedStartsLeaveNothing();

private:
    QString recordPath() const { return m_dir.filePath(QStringLiteral("record")); }
    void stopGames() const;

    QTemporaryDir m_dir;
    QString m_originalFolder;
    QString m_gameFolder; // holds a copy of the test game, under a name with a blank
    QString m_game;
    QString m_elsewhere; // a folder that is neither the game's nor the start folder
    QString m_stopFile;
    // Numbers the stop files, so the file left by one test never stops the next test's games.
    int m_stopCount = 0;
    // Stay open for the whole run and are closed in cleanupTestCase.
    QList<int> m_strayDescriptors;
};

void GameProcessTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_originalFolder = QDir::currentPath();
    m_gameFolder = m_dir.filePath(QStringLiteral("Game Folder"));
    m_elsewhere = m_dir.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(m_gameFolder));
    QVERIFY(QDir().mkpath(m_elsewhere));
    // A copy, so that the game's folder name holds a blank and differs from the folder it is built
    // in.
    m_game = QDir(m_gameFolder).filePath(QStringLiteral("skarnel-testgame"));
    QVERIFY(QFile::copy(QStringLiteral(SKARNEL_TESTGAME_PATH), m_game));

    // Descriptors a careless start would hand to the game: none is close-on-exec.
    int pipeEnds[2];
    QCOMPARE(::pipe(pipeEnds), 0);
    // A pipe, a file and a socket, none of them close-on-exec; a start that leaked them would show
    // "fd:" lines in the record.
    m_strayDescriptors << pipeEnds[0] << pipeEnds[1] << ::open("/dev/null", O_RDONLY)
                       << ::socket(AF_INET, SOCK_STREAM, 0);
    // All must be beyond the three standard descriptors, which a game does inherit.
    for (int fd : std::as_const(m_strayDescriptors))
        QVERIFY(fd > STDERR_FILENO);
}

void GameProcessTest::init()
{
    // Each test stops its games through its own stop file; the time limit
    // only keeps a game from outliving a failed test for long.
    m_stopFile = m_dir.filePath(QStringLiteral("stop-%1").arg(++m_stopCount));
    qputenv("SKARNEL_TESTGAME_STOP_FILE", QFile::encodeName(m_stopFile));
    // Overridden per test where a game must end on its own.
    qputenv("SKARNEL_TESTGAME_SECONDS", "60");
    qputenv("SKARNEL_TESTGAME_RECORD", QFile::encodeName(recordPath()));
    // Removed so that an existence wait only sees this test's game.
    QFile::remove(recordPath());
    // Starting elsewhere shows that the game's folder comes from the start and is not inherited.
    QVERIFY(QDir::setCurrent(m_elsewhere));
}

void GameProcessTest::cleanup()
{
    stopGames();
    QDir::setCurrent(m_originalFolder);
}

void GameProcessTest::cleanupTestCase()
{
    for (int fd : std::as_const(m_strayDescriptors))
        ::close(fd);
}

void GameProcessTest::stopGames() const
{
    QFile stop(m_stopFile);
    // Creating the empty file is what tells the game to stop.
    QVERIFY(stop.open(QIODevice::WriteOnly));
}

void GameProcessTest::startsGameInItsFolder_data()
{
    QTest::addColumn<QString>("startFolder");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("arguments");

    const QString root = m_dir.path();
    QTest::newRow("absolute path, host") << m_elsewhere << m_game << QStringList { "-host" };
    // The relative path is resolved against the start folder, the scratch root. The arguments
    // carry shell characters and spaces that must arrive unchanged.
    QTest::newRow("relative path, join with password")
        << root << "Game Folder/skarnel-testgame"
        << QStringList { "-join=1.2.3.4; echo \"x\" 'y'", "-password= a  b " };
    // A bare name is found in the current folder, unlike "sh" below, which is only on PATH.
    QTest::newRow("bare name in the current folder, empty join")
        << m_gameFolder << "skarnel-testgame" << QStringList { "-join=" };
    QTest::newRow("no arguments") << m_elsewhere << m_game << QStringList {};
    QTest::newRow("empty and non-ASCII arguments")
        << m_elsewhere << m_game << QStringList { "", "-password=mötley ✓", "$HOME" };
}

void GameProcessTest::startsGameInItsFolder()
{
    QFETCH(QString, startFolder);
    QFETCH(QString, path);
    QFETCH(QStringList, arguments);
    QVERIFY(QDir::setCurrent(startFolder));

    GameProcess game = GameProcess::start(path, arguments);
    QVERIFY(game.isValid());
    // The record's path reaches the game only through our environment.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordPath()), 10000);
    const GameRecord record = readRecord(recordPath());

    QCOMPARE(record.arguments, arguments);
    // The game reports its resolved folder, so it is compared with the canonical form of the game
    // folder.
    QCOMPARE(record.cwd, QDir(m_gameFolder).canonicalPath());
    QCOMPARE(record.pid, qint64(game.pid()));
    // The game leads its own session, so its pid and session ids match.
    QCOMPARE(record.sid, record.pid);
    // None of the stray descriptors reached the game.
    QCOMPARE(record.descriptors, QStringList());
    QCOMPARE(game.checkExit(), GameProcess::WaitResult::Running);

    stopGames();
    QTRY_COMPARE_WITH_TIMEOUT(game.checkExit(), GameProcess::WaitResult::Ended, 10000);
    // The end stays seen, as the other mode's watch may ask again.
    QCOMPARE(game.checkExit(), GameProcess::WaitResult::Ended);
    // No /proc entry remains: the ended game was collected, not left as a zombie.
    QVERIFY(!processStat(game.pid()));
}

void GameProcessTest::unstartableGameGivesInvalidRecord_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("arguments");

    const QDir dir(m_dir.path());
    QFile text(dir.filePath("not-executable"));
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("#!/bin/sh\nexit 0\n");
    text.close();
    QFile garbage(dir.filePath("not-a-program"));
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write("this is no program\n");
    garbage.close();
    QVERIFY(garbage.setPermissions(
        garbage.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));

    const QStringList host { "-host" };
    QTest::newRow("empty") << QString() << host;
    QTest::newRow("missing") << dir.filePath("no-such-game") << host;
    QTest::newRow("missing folder") << dir.filePath("no-such-folder/skarnel-testgame") << host;
    QTest::newRow("folder") << m_gameFolder << host;
    QTest::newRow("not executable") << text.fileName() << host;
    QTest::newRow("executable but no program") << garbage.fileName() << host;
    // Exists on PATH, yet a bare name is not searched there, so the start fails.
    QTest::newRow("bare name found only on PATH") << "sh" << host;
    // The NUL must not shorten the path to the real game and start it.
    QTest::newRow("game path cut by a NUL") << m_game + QChar(0) + "x" << host;
    // The game would get a shorter password than the one typed.
    QTest::newRow("argument cut by a NUL")
        << m_game << QStringList { "-host", "-password=ab" + QString(QChar(0)) + "cd" };
}

void GameProcessTest::unstartableGameGivesInvalidRecord()
{
    QFETCH(QString, path);
    QFETCH(QStringList, arguments);
    GameProcess game = GameProcess::start(path, arguments);
    QVERIFY(!game.isValid());
    // An invalid game never counts as running or ended.
    QCOMPARE(game.checkExit(), GameProcess::WaitResult::Failed);
}

void GameProcessTest::waitSeesEveryKindOfEnd_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QByteArray>("seconds");

    QTest::newRow("terminated") << SIGTERM << QByteArray("60");
    QTest::newRow("interrupted") << SIGINT << QByteArray("60");
    QTest::newRow("killed") << SIGKILL << QByteArray("60");
    // Signal 0 sends nothing; the game ends by itself after 0.2 s.
    QTest::newRow("ends by itself") << 0 << QByteArray("0.2");
}

void GameProcessTest::waitSeesEveryKindOfEnd()
{
    QFETCH(int, signal);
    QFETCH(QByteArray, seconds);
    qputenv("SKARNEL_TESTGAME_SECONDS", seconds);

    GameProcess game = GameProcess::start(m_game, {});
    QVERIFY(game.isValid());
    if (signal != 0) {
        // The record exists only once the game runs, so the signal reaches the game and not the
        // start.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordPath()), 10000);
        QCOMPARE(::kill(game.pid(), signal), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(game.checkExit(), GameProcess::WaitResult::Ended, 10000);

    // Moving carries the seen end over; the moved-from game has nothing and reports Failed.
    GameProcess moved = std::move(game);
    QCOMPARE(moved.checkExit(), GameProcess::WaitResult::Ended);
    QCOMPARE(game.checkExit(), GameProcess::WaitResult::Failed); // NOLINT(bugprone-use-after-move):
                                                                 // the moved-from state is the case
}

void GameProcessTest::leavesNoZombieThreadOrDescriptor()
{
    // Unset so that the fifty games do not write records.
    qunsetenv("SKARNEL_TESTGAME_RECORD");
    const OpenResources before = OpenResources::now();

    // Records are overwritten, moved away and dropped while their games run
    // or after they ended, as repeated Host and Join presses do.
    GameProcess last;
    // Mixes the cases: i%3==0 ends at once, i%5==0 drops the game while it runs, and i%7==0 checks
    // it. At i=0 all three apply, so the check hits a moved-from game; at i=35 a dropped one.
    for (int i = 0; i < 50; ++i) {
        qputenv("SKARNEL_TESTGAME_SECONDS", i % 3 == 0 ? "0" : "0.3");
        last = GameProcess::start(m_game, { "-host" });
        QVERIFY(last.isValid());
        if (i % 5 == 0)
            GameProcess dropped = std::move(last);
        if (i % 7 == 0)
            last.checkExit(); // NOLINT(bugprone-use-after-move): a moved-from game is checked too
    }
    // Drops the last game as well.
    last = GameProcess();

    // Every game, dropped or not, must be collected; the limit allows for games that run 0.3 s.
    QTRY_COMPARE_WITH_TIMEOUT(ourChildren(), QStringList(), 20000);
    // Threads and descriptors return to their count from before the loop.
    QTRY_COMPARE_WITH_TIMEOUT(OpenResources::now(), before, 10000);
}

void GameProcessTest::gameOutlivesItsRecord()
{
    pid_t pid = 0;
    {
        GameProcess game = GameProcess::start(m_game, { "-host" });
        QVERIFY(game.isValid());
        pid = game.pid();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordPath()), 10000);
    }
    // Dropping the GameProcess does not kill its game.
    QVERIFY(isAlive(pid));

    // Still collected when it does end: no zombie is left.
    stopGames();
    QTRY_VERIFY_WITH_TIMEOUT(!processStat(pid), 10000);
}

void GameProcessTest::gameOutlivesTheClient()
{
    // Orphans are handed to us rather than to init, so the game can be seen
    // after its client has gone and collected when it ends.
    QCOMPARE(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    auto restore = qScopeGuard([] { ::prctl(PR_SET_CHILD_SUBREAPER, 0); });

    QProcess client;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Makes the child copy of this executable run launchAndExit instead of the tests.
    environment.insert(LauncherVariable, m_game);
    client.setProcessEnvironment(environment);
    client.setStandardOutputFile(QProcess::nullDevice());
    client.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(client.waitForFinished(30000));
    QCOMPARE(client.exitStatus(), QProcess::NormalExit);
    QCOMPARE(client.exitCode(), 0);

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordPath()), 10000);
    const pid_t pid = static_cast<pid_t>(readRecord(recordPath()).pid);
    QVERIFY(isAlive(pid));

    stopGames();
    // The client's GameProcess is gone, so nothing collects the game; it stays a zombie until this
    // waitpid.
    QTRY_VERIFY_WITH_TIMEOUT(processStat(pid) && processStat(pid)->state == 'Z', 10000);
    QCOMPARE(::waitpid(pid, nullptr, 0), pid);
}

void GameProcessTest::watchReportsEveryKindOfEnd_data()
{
    // The same rows, plus a game that ends before the watch may even be set.
    waitSeesEveryKindOfEnd_data();
    QTest::newRow("ends at once") << 0 << QByteArray("0");
}

void GameProcessTest::watchReportsEveryKindOfEnd()
{
    QFETCH(int, signal);
    QFETCH(QByteArray, seconds);
    qputenv("SKARNEL_TESTGAME_SECONDS", seconds);
    const qsizetype descriptorsBefore = OpenResources::descriptorsNow();

    GameWatch watch;
    QSignalSpy ended(&watch, &GameWatch::gameEnded);
    QVERIFY(watch.watch(GameProcess::start(m_game, { "-host" })));
    QVERIFY(watch.isWatching());
    const pid_t pid = watch.pid();
    QVERIFY(pid > 0);
    if (signal != 0) {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordPath()), 10000);
        QCOMPARE(ended.size(), 0);
        QCOMPARE(::kill(pid, signal), 0);
    }
    // Emitted when the game ends, whether by a signal or by itself.
    QVERIFY(ended.wait(10000));

    QCOMPARE(ended.size(), 1);
    QVERIFY(!watch.isWatching());
    QCOMPARE(watch.pid(), 0);
    // Collected before the signal: no zombie, and the pidfd is closed.
    QVERIFY(!processStat(pid));
    QCOMPARE(OpenResources::descriptorsNow(), descriptorsBefore);
    // An end is reported only once.
    QVERIFY(!ended.wait(200));
}

void GameProcessTest::watchDroppedWhileGameRuns_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("dropped") << "drop";
    QTest::newRow("watch destroyed") << "destroy";
    QTest::newRow("another game watched") << "replace";
}

void GameProcessTest::watchDroppedWhileGameRuns()
{
    QFETCH(QString, how);
    // Held by pointer, so that the "destroy" row can delete the watch while its game runs.
    auto watch = std::make_unique<GameWatch>();
    QSignalSpy ended(watch.get(), &GameWatch::gameEnded);
    QVERIFY(watch->watch(GameProcess::start(m_game, { "-host" })));
    const pid_t first = watch->pid();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(recordPath()), 10000);

    pid_t second = 0;
    if (how == "drop") {
        watch->drop();
        QVERIFY(!watch->isWatching());
    } else if (how == "destroy") {
        watch.reset();
    } else {
        // The next game runs until its stop file; only its end is reported.
        QVERIFY(watch->watch(GameProcess::start(m_game, { "-join=" })));
        second = watch->pid();
        QVERIFY(second != first);
    }
    // In all three cases the first game keeps running.
    QVERIFY(isAlive(first));

    // The game ends; nobody is told, and it is collected all the same.
    QCOMPARE(::kill(first, SIGTERM), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!processStat(first), 10000);
    // Its end is collected but never reported.
    QCOMPARE(ended.size(), 0);

    // Only the "replace" row sets a second game.
    if (second != 0) {
        QVERIFY(watch->isWatching());
        QCOMPARE(::kill(second, SIGTERM), 0);
        QVERIFY(ended.wait(10000));
        QCOMPARE(ended.size(), 1);
        QVERIFY(!processStat(second));
    }
}

void GameProcessTest::watchRefusesInvalidRecord()
{
    GameWatch watch;
    QSignalSpy ended(&watch, &GameWatch::gameEnded);
    QVERIFY(watch.watch(GameProcess::start(m_game, {})));
    const pid_t running = watch.pid();

    // A launch that fails leaves the watch on the running game untouched.
    QVERIFY(!watch.watch(GameProcess::start(m_dir.filePath("no-such-game"), {})));
    QVERIFY(watch.isWatching());
    QCOMPARE(watch.pid(), running);

    stopGames();
    QVERIFY(ended.wait(10000));
    // A default GameProcess is invalid and is refused.
    QVERIFY(!watch.watch(GameProcess()));
    QVERIFY(!watch.isWatching());
    QVERIFY(!ended.wait(200));
}

void GameProcessTest::watchedStartsLeaveNothing()
{
    qunsetenv("SKARNEL_TESTGAME_RECORD");
    const OpenResources before = OpenResources::now();

    // Watches take games over, drop them and see them end, as repeated Host
    // and Join presses of two sessions do.
    GameWatch host;
    GameWatch join;
    QSignalSpy hostEnded(&host, &GameWatch::gameEnded);
    int ends = 0;
    // Odd i uses join, even i uses host; i%5==0 drops at once, and i%9==0 waits for the host game
    // when one runs. At i=9 the host may still hold the 0.3 s game started at i=8.
    for (int i = 0; i < 50; ++i) {
        qputenv("SKARNEL_TESTGAME_SECONDS", i % 3 == 0 ? "0" : "0.3");
        GameWatch &watch = i % 2 ? join : host;
        QVERIFY(watch.watch(GameProcess::start(m_game, { "-host" })));
        if (i % 5 == 0)
            watch.drop();
        if (i % 9 == 0 && host.isWatching()) {
            QVERIFY(hostEnded.wait(10000));
            ++ends;
        }
    }
    // Checks the spy against the ends awaited above.
    QCOMPARE(hostEnded.size(), ends);
    // The games still watched end within 0.3 s.
    QTRY_VERIFY_WITH_TIMEOUT(!host.isWatching() && !join.isWatching(), 10000);

    QTRY_COMPARE_WITH_TIMEOUT(ourChildren(), QStringList(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(OpenResources::now(), before, 10000);
}

// Runs as the client that starts a game and exits while it still runs.
static int launchAndExit(const char *game)
{
    // Exits with 0 once the game has started, while the game keeps running.
    GameProcess process = GameProcess::start(QFile::decodeName(game), { "-host" });
    return process.isValid() ? 0 : 1;
}

int main(int argc, char **argv)
{
    // Checked before QCoreApplication exists, so the client never runs the tests.
    if (const char *game = std::getenv(LauncherVariable))
        return launchAndExit(game);
    QCoreApplication app(argc, argv);
    GameProcessTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_gameprocess.moc"
