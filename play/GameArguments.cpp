/*
 * Builds the game's host or join argument list. A password argument is added only when one is
 * given.
 */
#include "play/GameArguments.h"

namespace {

void addPassword(QStringList &arguments, const QString &password)
{
    // Blanks count, so " " gives "-password= ".
    if (!password.isEmpty())
        arguments << QStringLiteral("-password=") + password;
}

} // namespace

QStringList hostGameArguments(const QString &password)
{
    QStringList arguments { QStringLiteral("-host") };
    addPassword(arguments, password);
    return arguments;
}

QStringList joinGameArguments(const QString &address, const QString &password)
{
    QStringList arguments { QStringLiteral("-join=") + address };
    addPassword(arguments, password);
    return arguments;
}
