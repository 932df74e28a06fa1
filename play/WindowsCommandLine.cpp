/*
 * Quotes each argument so that a Windows program's C runtime splits its single command line back
 * into exactly the arguments given, then joins the quoted program path and arguments with single
 * spaces.
 */
#include "play/WindowsCommandLine.h"

#include <QRegularExpression>

QString quoteWindowsArgument(const QString &argument)
{
    // An empty argument must be quoted or it would vanish from the line; one with no blank or
    // quote passes unchanged.
    if (!argument.isEmpty()
        && !argument.contains(QRegularExpression(QStringLiteral("[ \t\n\v\"]"))))
        return argument;
    // Backslashes are literal unless they come before a quote: there (and
    // before the closing quote) each must be doubled.
    QString quoted = QStringLiteral("\"");
    qsizetype backslashes = 0;
    for (const QChar c : argument) {
        if (c == u'\\') {
            ++backslashes;
            continue;
        }
        // A quote gets its preceding backslashes doubled plus one more to escape it: a\"b becomes
        // "a\\\"b" inside the quotes.
        if (c == u'"')
            quoted += QString(backslashes * 2 + 1, u'\\');
        else
            quoted += QString(backslashes, u'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted += QString(backslashes * 2, u'\\');
    quoted += u'"';
    return quoted;
}

QString windowsCommandLine(const QString &program, const QStringList &arguments)
{
    QString line = quoteWindowsArgument(program);
    for (const QString &argument : arguments)
        line += u' ' + quoteWindowsArgument(argument);
    return line;
}
