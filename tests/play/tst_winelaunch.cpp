// Windows games through Wine: which paths are Windows programs, what a
// launch plan holds, and a real start of the stand-in Wine.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "play/WineLaunch.h"
#include "tests/support/StandInWine.h"

using namespace std::chrono_literals;

namespace {

// The limit for each QTRY wait, in milliseconds.
constexpr int EventTimeoutMs = 10000;

// Writes `content` to `name` in `folder`; "<folder>" makes a folder instead.
QString makeFile(const QTemporaryDir &folder, const QString &name, const QByteArray &content)
{
    // Parent folders are made first, so names with folders work. If the file cannot be opened, the
    // path is still returned, with no file behind it.
    QString path = folder.filePath(name);
    if (content == "<folder>") {
        QDir().mkpath(path);
        return path;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
    return path;
}

} // namespace

class TestWineLaunch : public QObject
{
    Q_OBJECT

private slots:
    void windowsProgram_data();
    void windowsProgram();
    void plan_data();
    void plan();
    void startsWineInTheGameFolder();
    void missingWindowsGameStartsNothing();
};

void TestWineLaunch::windowsProgram_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // "<missing>", "<folder>" or the bytes
    QTest::addColumn<bool>("windows");

    // An ".exe" ending in any case decides, whatever the content, even for a missing file. Without
    // it, the content must start with "MZ".
    QTest::newRow(".exe") << "game.exe" << QByteArray("MZ\x90") << true;
    QTest::newRow(".EXE, not MZ") << "GAME.EXE" << QByteArray("#!/bin/sh\n") << true;
    QTest::newRow(".Exe, missing") << "Game.Exe" << QByteArray("<missing>") << true;
    QTest::newRow("MZ without .exe") << "game" << QByteArray("MZP\0\0", 5) << true;
    QTest::newRow("MZ only") << "game.bin" << QByteArray("MZ") << true;
    QTest::newRow("ELF") << "game"
                         << QByteArray("\x7f"
                                       "ELF\2\1\1",
                                7)
                         << false;
    QTest::newRow("script") << "game.sh" << QByteArray("#!/bin/sh\necho MZ\n") << false;
    // Only the upper-case "MZ" counts; "mz", "M" and empty content do not.
    QTest::newRow("lower-case mz") << "game" << QByteArray("mz") << false;
    QTest::newRow("M only") << "game" << QByteArray("M") << false;
    QTest::newRow("empty file") << "game" << QByteArray() << false;
    QTest::newRow("missing, no .exe") << "game" << QByteArray("<missing>") << false;
    // Only the final suffix counts.
    QTest::newRow(".exe inside the name") << "game.exe.sh" << QByteArray("#!") << false;
    // A folder is never a Windows program.
    QTest::newRow("folder") << "games" << QByteArray("<folder>") << false;
}

void TestWineLaunch::windowsProgram()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(bool, windows);
    QTemporaryDir folder;
    const QString path
        = content == "<missing>" ? folder.filePath(name) : makeFile(folder, name, content);
    QCOMPARE(isWindowsProgram(path), windows);
}

void TestWineLaunch::plan_data()
{
    QTest::addColumn<QString>("game"); // a file in a scratch folder
    QTest::addColumn<bool>("wineOnPath");
    QTest::addColumn<QString>("wineCommand"); // "<script>": the stand-in's own path
    QTest::addColumn<QString>("outcome"); // "native", "path", "script" or "needed"

    QTest::newRow("native game, no Wine anywhere") << "game" << false << ""
                                                   << "native";
    QTest::newRow("native game ignores WineCommand") << "game" << true << "<script>"
                                                     << "native";
    QTest::newRow("wine on PATH") << "game.exe" << true << ""
                                  << "path";
    QTest::newRow("WineCommand wins over PATH") << "game.exe" << true << "<script>"
                                                << "script";
    // A bare name for the command is looked up on PATH, giving the same program as plain "wine".
    QTest::newRow("WineCommand as a name on PATH") << "game.exe" << true << "wine"
                                                   << "path";
    QTest::newRow("no Wine") << "game.exe" << false << ""
                             << "needed";
    // A given command that does not exist does not fall back to the wine on PATH.
    QTest::newRow("WineCommand missing, wine on PATH") << "game.exe" << true << "/nonexistent/wine"
                                                       << "needed";
    QTest::newRow("WineCommand a name not on PATH") << "game.exe" << true << "wine-staging"
                                                    << "needed";
    QTest::newRow("MZ file without .exe, no Wine") << "mzgame" << false << ""
                                                   << "needed";
}

void TestWineLaunch::plan()
{
    QFETCH(QString, game);
    QFETCH(bool, wineOnPath);
    QFETCH(QString, wineCommand);
    QFETCH(QString, outcome);

    // Sets PATH for this row; PATH is restored when it goes out of scope.
    StandInWine wine;
    wine.putOnPath(wineOnPath);
    QTemporaryDir folder;
    const QString gamePath = makeFile(folder, game,
        game == "game" ? QByteArray("\x7f"
                                    "ELF")
                       : QByteArray("MZ"));
    if (wineCommand == "<script>")
        wineCommand = StandInWine::script();
    const QStringList arguments { "-join=10.0.0.1", "-password=a b" };

    const GameLaunchPlan plan = planGameLaunch(gamePath, arguments, wineCommand);

    // wineNeeded and the plan agree on whether Wine is missing.
    QCOMPARE(wineNeeded(gamePath, wineCommand), outcome == "needed");
    QCOMPARE(plan.outcome == GameLaunchPlan::Outcome::WineNeeded, outcome == "needed");
    // In every outcome the working folder is the game's own folder.
    QCOMPARE(plan.workingFolder, folder.path());
    if (outcome == "native") {
        QVERIFY(!plan.throughWine);
        QCOMPARE(plan.program, gamePath);
        QCOMPARE(plan.arguments, arguments);
    } else if (outcome != "needed") {
        QVERIFY(plan.throughWine);
        QCOMPARE(plan.program,
            outcome == "path" ? wine.onPathFolder() + "/wine" : StandInWine::script());
        // Through Wine, the game's path comes first, followed by the game's own arguments.
        QCOMPARE(plan.arguments, QStringList(gamePath) + arguments);
    }
}

void TestWineLaunch::startsWineInTheGameFolder()
{
    StandInWine wine;
    wine.putOnPath(true);
    QTemporaryDir folder;
    makeFile(folder, "Game Folder/Game.EXE", "MZ");
    // A relative game path is taken from the client's folder, as for a native game.
    const QString before = QDir::currentPath();
    // The plan resolves the relative path against the folder current at planning time.
    QDir::setCurrent(folder.path());
    const GameLaunchPlan plan
        = planGameLaunch("Game Folder/Game.EXE", { "-host", "-password=p \"w\"" }, "");
    // The start must use the plan's folder, not the current one.
    QDir::setCurrent(QDir::rootPath()); // the start must not depend on our folder
    GameProcess game = startGame(plan);
    QDir::setCurrent(before);
    QVERIFY(game.isValid());

    QTRY_VERIFY_WITH_TIMEOUT(wine.started(), EventTimeoutMs);
    const QString gameFolder = folder.filePath("Game Folder");
    QCOMPARE(
        wine.arguments(), QStringList({ gameFolder + "/Game.EXE", "-host", "-password=p \"w\"" }));
    QCOMPARE(wine.folder(), QDir(gameFolder).canonicalPath());

    // The watch follows the Wine process.
    QCOMPARE(game.checkExit(), GameProcess::WaitResult::Running);
    wine.stop();
    QTRY_COMPARE_WITH_TIMEOUT(game.checkExit(), GameProcess::WaitResult::Ended, EventTimeoutMs);
}

void TestWineLaunch::missingWindowsGameStartsNothing()
{
    StandInWine wine;
    wine.putOnPath(true);
    QTemporaryDir folder;
    const GameLaunchPlan plan = planGameLaunch(folder.filePath("gone.exe"), { "-host" }, "");
    // The ".exe" ending alone makes the plan Ready; only the start finds the file missing.
    QCOMPARE(plan.outcome, GameLaunchPlan::Outcome::Ready);
    QVERIFY(!startGame(plan).isValid());
}

QTEST_GUILESS_MAIN(TestWineLaunch)
#include "tst_winelaunch.moc"
