// Starting and watching a game on Windows, with the cross-built test game.
#include <windows.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "common/UniqueHandle.h"
#include "play/GameProcess.h"
#include "play/GameWatch.h"
#include "play/WineLaunch.h"
#include "tests/support/StandInRecord.h"

namespace {

constexpr int EventTimeoutMs = 20000;

} // namespace

class WinGameProcessTest final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsInItsFolderWithArgumentsWhole_data();
    void startsInItsFolderWithArgumentsWhole();
    void refusesWhatCannotStart_data();
    void refusesWhatCannotStart();
    void endIsSeen();
    void windowsGameStartsWithoutWine();
    void manyLaunchesLeaveNoHandle();

private:
    // The test game copied into a folder whose name needs quoting.
    QString gameInAwkwardFolder();

    std::unique_ptr<StandInRecord> m_record;
    std::unique_ptr<QTemporaryDir> m_games;
};

void WinGameProcessTest::init()
{
    m_record = std::make_unique<StandInRecord>();
    // The test game reads these from its environment: the file to write its record to, and the
    // file whose appearance ends it.
    qputenv("SKARNEL_TESTGAME_RECORD", m_record->recordPath().toUtf8());
    qputenv("SKARNEL_TESTGAME_STOP_FILE", m_record->stopFilePath().toUtf8());
    m_games = std::make_unique<QTemporaryDir>();
}

void WinGameProcessTest::cleanup()
{
    // Stopping first ends any game still running from the folder; until it has gone, the removal
    // below keeps failing.
    m_record->stop();
    // A game's folder can be removed only a moment after the game ended.
    QTRY_VERIFY_WITH_TIMEOUT(m_games->remove(), EventTimeoutMs);
    m_games.reset();
    m_record.reset();
}

QString WinGameProcessTest::gameInAwkwardFolder()
{
    // Spaces, parentheses, brackets, a non-ASCII letter, ';' and '&' in one folder name, so a
    // launch that splits or reinterprets the path fails.
    const QString folder = m_games->filePath(QStringLiteral("My Games (x86) [ü] ;&"));
    if (!QDir().mkpath(folder))
        return {};
    const QString game = folder + QStringLiteral("/skarnel game.exe");
    // QFile::copy never overwrites, so a second call within one test function returns empty; each
    // function gets a fresh m_games from init.
    if (!QFile::copy(QStringLiteral(SKARNEL_TESTGAME_PATH), game))
        return {};
    return game;
}

void WinGameProcessTest::startsInItsFolderWithArgumentsWhole_data()
{
    QTest::addColumn<QStringList>("arguments");

    QTest::newRow("host") << QStringList { "-host" };
    QTest::newRow("password with blanks and quotes")
        << QStringList { "-host", "-password=my \"secret\" pass" };
    QTest::newRow("backslashes before a quote and at the end")
        << QStringList { "-join=10.0.0.7", "-password=a\\\\\"b\\ c\\" };
    QTest::newRow("empty and blank arguments") << QStringList { "", " ", "-join=" };
    QTest::newRow("shell and unicode characters")
        << QStringList { "-password=%PATH% & | < > ^ ; ü € 漢" };
}

void WinGameProcessTest::startsInItsFolderWithArgumentsWhole()
{
    QFETCH(QStringList, arguments);
    const QString game = gameInAwkwardFolder();
    QVERIFY(!game.isEmpty());

    GameProcess process = GameProcess::start(game, arguments);
    QVERIFY(process.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(m_record->started(), EventTimeoutMs);
    // Wine may show the record's name before its whole text: wait for the
    // arguments themselves.
    QTRY_COMPARE_WITH_TIMEOUT(m_record->arguments(), arguments, EventTimeoutMs);
    // The recorded folder may use '\' and redundant parts, so it is brought to clean '/' form
    // before it is compared with the game's folder.
    QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(m_record->workingFolder())),
        QFileInfo(game).absolutePath());
    QCOMPARE(m_record->pid(), qint64(process.pid()));

    m_record->stop();
    // Polled until the game has gone, then asked once more: an ended process keeps answering Ended
    // on later calls.
    QTRY_COMPARE_WITH_TIMEOUT(process.checkExit(), GameProcess::WaitResult::Ended, EventTimeoutMs);
    QCOMPARE(process.checkExit(), GameProcess::WaitResult::Ended);
}

void WinGameProcessTest::refusesWhatCannotStart_data()
{
    QTest::addColumn<QString>("path");

    QTest::newRow("empty") << QString();
    QTest::newRow("missing") << QStringLiteral("C:/no/such/game.exe");
    QTest::newRow("a folder") << QDir::tempPath();
    QTest::newRow("not a program") << QStringLiteral("text");
    // QStringLiteral keeps the embedded NUL, so this is the real test game's path followed by NUL
    // and x; a start that cut the text at the NUL would launch the game, and the record check
    // would catch it.
    QTest::newRow("NUL in the path") << QStringLiteral("%1\0x").arg(SKARNEL_TESTGAME_PATH);
}

void WinGameProcessTest::refusesWhatCannotStart()
{
    QFETCH(QString, path);
    // The "text" row is replaced by a real file with an .exe name and text content in this
    // function's games folder, which does not exist yet when the data function runs.
    if (path == QLatin1String("text")) {
        path = m_games->filePath(QStringLiteral("readme.exe"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a program\r\n");
    }
    GameProcess process = GameProcess::start(path, { QStringLiteral("-host") });
    QVERIFY(!process.isValid());
    QCOMPARE(process.checkExit(), GameProcess::WaitResult::Failed);
    QVERIFY(!m_record->started());
}

void WinGameProcessTest::endIsSeen()
{
    GameWatch watch;
    QSignalSpy ended(&watch, &GameWatch::gameEnded);
    // The started process goes straight to watch(), which must accept it; gameEnded must then come
    // exactly once.
    QVERIFY(watch.watch(GameProcess::start(gameInAwkwardFolder(), { QStringLiteral("-host") })));
    QTRY_VERIFY_WITH_TIMEOUT(m_record->started(), EventTimeoutMs);
    QVERIFY(watch.isWatching());
    QCOMPARE(qint64(watch.pid()), m_record->pid());
    QVERIFY(ended.isEmpty());

    m_record->stop();
    QVERIFY(ended.wait(EventTimeoutMs));
    QCOMPARE(ended.size(), 1);
    QVERIFY(!watch.isWatching());
    QCOMPARE(watch.pid(), 0);
}

void WinGameProcessTest::windowsGameStartsWithoutWine()
{
    const QString game = gameInAwkwardFolder();
    // No Wine is asked for, even when the setting names one that is missing.
    QVERIFY(!wineNeeded(game, QStringLiteral("C:/no/wine.exe")));
    // An empty Wine setting: throughWine must still be false, and startGame runs the game directly
    // with the plan's arguments.
    const GameLaunchPlan plan = planGameLaunch(game, { QStringLiteral("-host") }, QString());
    QVERIFY(!plan.throughWine);
    GameProcess process = startGame(plan);
    QVERIFY(process.isValid());
    QTRY_VERIFY_WITH_TIMEOUT(m_record->started(), EventTimeoutMs);
    QCOMPARE(m_record->arguments(), QStringList { QStringLiteral("-host") });
    m_record->stop();
    QTRY_COMPARE_WITH_TIMEOUT(process.checkExit(), GameProcess::WaitResult::Ended, EventTimeoutMs);
}

void WinGameProcessTest::manyLaunchesLeaveNoHandle()
{
    const QString game = gameInAwkwardFolder();
    // With 0 the test game's deadline has already passed at its first check, so each launch ends
    // right after writing its record.
    qputenv("SKARNEL_TESTGAME_SECONDS", "0");
    QList<DWORD> ended;
    constexpr int Launches = 50;
    for (int i = 0; i < Launches && !QTest::currentTestFailed(); ++i) {
        GameWatch watch;
        QSignalSpy end(&watch, &GameWatch::gameEnded);
        QVERIFY(watch.watch(GameProcess::start(game, { QStringLiteral("-host") })));
        ended << DWORD(watch.pid());
        QVERIFY(end.wait(EventTimeoutMs));
        // The notifier is deleted from the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Also a game dropped while it runs leaves nothing behind once it ends.
    qputenv("SKARNEL_TESTGAME_SECONDS", "");
    {
        // This watch is destroyed at the end of the block while the game still runs, because an
        // empty SKARNEL_TESTGAME_SECONDS sets no deadline; only the stop below ends it.
        GameWatch watch;
        QVERIFY(watch.watch(GameProcess::start(game, { QStringLiteral("-host") })));
        ended << DWORD(watch.pid());
        QTRY_VERIFY_WITH_TIMEOUT(m_record->started(), EventTimeoutMs);
    }
    m_record->stop();
    qunsetenv("SKARNEL_TESTGAME_SECONDS");
    // An ended process stays reachable by its id only while someone holds a
    // handle to it or to one of its threads. (An id in use again belongs to
    // a process that still runs.)
    for (const DWORD pid : std::as_const(ended)) {
        // Passes when the id cannot be opened, because nothing keeps the ended process, or when it
        // belongs to a running process; it fails while an ended process stays reachable by its id.
        QTRY_VERIFY_WITH_TIMEOUT(
            [pid] {
                const UniqueHandle process(
                    ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
                if (!process)
                    return true;
                DWORD code = 0;
                return ::GetExitCodeProcess(process.get(), &code) && code == STILL_ACTIVE;
            }(),
            EventTimeoutMs);
    }
}

QTEST_GUILESS_MAIN(WinGameProcessTest)
#include "tst_wingameprocess.moc"
