/*
 * Decides how a game starts and then starts it. A game goes directly to the system when the
 * platform runs Windows programs natively or the file is not one. Otherwise it runs through Wine,
 * found from the setting or on PATH, with the game's absolute path put before its own arguments.
 * wineNeeded reuses the same plan with no arguments.
 */
#include "play/WineLaunch.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// An empty result when no such program is found.
QString findWine(const QString &wineCommand)
{
    const QString command = wineCommand.isEmpty() ? QStringLiteral("wine") : wineCommand;
    // A command without a slash is a name looked up on PATH; one with a slash is a path, taken
    // only if it is an executable file.
    if (!command.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(command);
    const QFileInfo file(command);
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

} // namespace

bool isWindowsProgram(const QString &path)
{
    if (path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return true;
    QFile file(path);
    // A folder or an unreadable file counts as a Windows program only by its name.
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return false;
    return file.read(2) == "MZ";
}

GameLaunchPlan planGameLaunch(
    const QString &gamePath, const QStringList &arguments, const QString &wineCommand)
{
    const QFileInfo game(gamePath);
    GameLaunchPlan plan;
    // An empty path stays empty and never reaches Wine.
    plan.gamePath = gamePath.isEmpty() ? QString() : game.absoluteFilePath();
    plan.workingFolder = game.absolutePath();
    if (gamePath.isEmpty() || startsWindowsProgramsNatively() || !isWindowsProgram(gamePath)) {
        plan.program = gamePath;
        plan.arguments = arguments;
        return plan;
    }

    plan.throughWine = true;
    plan.program = findWine(wineCommand);
    if (plan.program.isEmpty()) {
        plan.outcome = GameLaunchPlan::Outcome::WineNeeded;
        return plan;
    }
    // Wine runs in the game's folder and gets the absolute path: "games/x.exe" with ["-host"]
    // gives ["/srv/games/x.exe", "-host"].
    plan.arguments = QStringList(plan.gamePath) + arguments;
    return plan;
}

bool wineNeeded(const QString &gamePath, const QString &wineCommand)
{
    return planGameLaunch(gamePath, {}, wineCommand).outcome == GameLaunchPlan::Outcome::WineNeeded;
}

GameProcess startGame(const GameLaunchPlan &plan)
{
    if (plan.outcome != GameLaunchPlan::Outcome::Ready)
        return {};
    if (!plan.throughWine)
        return GameProcess::start(plan.program, plan.arguments);
    if (!QFileInfo(plan.gamePath).isFile())
        return {};
    return GameProcess::start(plan.program, plan.arguments, plan.workingFolder);
}
