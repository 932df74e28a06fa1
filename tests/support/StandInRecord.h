#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

// What a stand-in program (the test game, the stand-in Wine) records of each
// start in a private folder: "arg:", "cwd:" and "pid:" lines; and the file
// whose appearance tells it to end by itself, as if the player quit.
class StandInRecord final
{
public:
    StandInRecord()
        : m_record(m_dir.filePath(QStringLiteral("record")))
        , m_stopFile(m_dir.filePath(QStringLiteral("stop")))
    { }
    Q_DISABLE_COPY_MOVE(StandInRecord)

    QString recordPath() const { return m_record; }
    QString stopFilePath() const { return m_stopFile; }
    QString folder() const { return m_dir.path(); }

    bool started() const { return QFile::exists(m_record); }
    QStringList arguments() const { return facts(QStringLiteral("arg:")); }
    QString workingFolder() const { return facts(QStringLiteral("cwd:")).value(0); }
    qint64 pid() const { return facts(QStringLiteral("pid:")).value(0).toLongLong(); }

    void stop() const
    {
        QFile file(m_stopFile);
        file.open(QIODevice::WriteOnly);
    }

private:
    // The values recorded under `key`, in order; none before the first start.
    QStringList facts(const QString &key) const
    {
        QFile file(m_record);
        QStringList values;
        if (!file.open(QIODevice::ReadOnly))
            return values;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (text.startsWith(key))
                values << text.mid(key.size());
        }
        return values;
    }

    QTemporaryDir m_dir;
    QString m_record;
    QString m_stopFile;
};
