#pragma once

#include <QFile>
#include <QStringList>

// The values a stand-in game wrote to its record under `key` ("arg:", "cwd:",
// "pid:"), one per line, in order; none while the record does not exist.
inline QStringList recordedFacts(const QString &record, const QString &key)
{
    QFile file(record);
    QStringList values;
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString text = QString::fromLocal8Bit(line);
        if (text.startsWith(key))
            values << text.mid(key.size());
    }
    return values;
}
