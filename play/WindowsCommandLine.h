#pragma once

#include <QString>
#include <QStringList>

// A Windows program gets one command line and splits it itself, by the rules
// of the C runtime (and CommandLineToArgvW). These quote each argument so
// that it arrives as one, exactly as given: blanks, quotes and backslashes
// included. Plain text only; a NUL cannot be passed at all.
QString quoteWindowsArgument(const QString &argument);

// The program's path first, then the arguments, each quoted as needed.
QString windowsCommandLine(const QString &program, const QStringList &arguments);
