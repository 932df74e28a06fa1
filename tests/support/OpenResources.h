#pragma once

#include <QDir>
#include <QString>
#include <QTest>

// The descriptors and threads this process holds, for the checks that an
// operation leaves none behind: take one before, compare with one after
// (QTRY_COMPARE, as threads and descriptors may be let go a little later).
struct OpenResources
{
    qsizetype descriptors = 0;
    qsizetype threads = 0;

    static qsizetype entries(const QString &folder)
    {
        return QDir(folder)
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
            .size();
    }
    static OpenResources now()
    {
        return { entries(QStringLiteral("/proc/self/fd")),
            entries(QStringLiteral("/proc/self/task")) };
    }
    static qsizetype descriptorsNow() { return entries(QStringLiteral("/proc/self/fd")); }

    friend bool operator==(const OpenResources &, const OpenResources &) = default;
};

namespace QTest {
template <> inline char *toString(const OpenResources &resources)
{
    return qstrdup(QStringLiteral("%1 descriptors, %2 threads")
                       .arg(resources.descriptors)
                       .arg(resources.threads)
                       .toUtf8()
                       .constData());
}
} // namespace QTest
