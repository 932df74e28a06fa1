#pragma once

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include "RecordedFacts.h"

// The stand-in Wine (stand-in-wine.sh) as the code under test starts it: each
// start while this lives records to a private file, and runs until stop().
// It also offers a folder holding it as `wine`, to put on PATH, and a
// folder without it. PATH is restored on destruction.
class StandInWine final
{
public:
    StandInWine()
        : m_record(m_dir.filePath(QStringLiteral("record")))
        , m_stopFile(m_dir.filePath(QStringLiteral("stop")))
        , m_path(qgetenv("PATH"))
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("bin"));
        QDir(m_dir.path()).mkpath(QStringLiteral("empty"));
        QFile::link(script(), m_dir.filePath(QStringLiteral("bin/wine")));
        qputenv("SKARNEL_WINE_RECORD", QFile::encodeName(m_record));
        qputenv("SKARNEL_WINE_STOP", QFile::encodeName(m_stopFile));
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
    QString onPathFolder() const { return m_dir.filePath(QStringLiteral("bin")); }
    void putOnPath(bool present) const
    {
        qputenv("PATH", QFile::encodeName(m_dir.filePath(present ? "bin" : "empty")));
    }

    bool started() const { return QFile::exists(m_record); }
    QStringList arguments() const { return facts(QStringLiteral("arg:")); }
    QString folder() const { return facts(QStringLiteral("cwd:")).value(0); }

    void stop() const
    {
        QFile file(m_stopFile);
        file.open(QIODevice::WriteOnly);
    }

private:
    QStringList facts(const QString &key) const { return recordedFacts(m_record, key); }

    QTemporaryDir m_dir;
    QString m_record;
    QString m_stopFile;
    QByteArray m_path;
};
