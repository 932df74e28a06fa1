#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>

#include "tests/support/StandInRecord.h"

// The stand-in Wine (stand-in-wine.sh) as the code under test starts it: each
// start while this lives records to a private file, and runs until stop().
// It also offers a folder holding it as `wine`, to put on PATH, and a
// folder without it. PATH is restored on destruction.
class StandInWine final
{
public:
    StandInWine()
        : m_path(qgetenv("PATH"))
    {
        const QDir folder(m_record.folder());
        folder.mkpath(QStringLiteral("bin"));
        folder.mkpath(QStringLiteral("empty"));
        QFile::link(script(), folder.filePath(QStringLiteral("bin/wine")));
        qputenv("SKARNEL_WINE_RECORD", QFile::encodeName(m_record.recordPath()));
        qputenv("SKARNEL_WINE_STOP", QFile::encodeName(m_record.stopFilePath()));
    }
    ~StandInWine()
    {
        stop();
        qputenv("PATH", m_path);
        qunsetenv("SKARNEL_WINE_RECORD");
        qunsetenv("SKARNEL_WINE_STOP");
    }
    Q_DISABLE_COPY_MOVE(StandInWine)

    static QString script() { return QStringLiteral(SKARNEL_STAND_IN_WINE); }
    QString onPathFolder() const { return QDir(m_record.folder()).filePath(QStringLiteral("bin")); }
    void putOnPath(bool present) const
    {
        qputenv(
            "PATH", QFile::encodeName(QDir(m_record.folder()).filePath(present ? "bin" : "empty")));
    }

    bool started() const { return m_record.started(); }
    QStringList arguments() const { return m_record.arguments(); }
    QString folder() const { return m_record.workingFolder(); }
    void stop() const { m_record.stop(); }

private:
    StandInRecord m_record;
    QByteArray m_path;
};
