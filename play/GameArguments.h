#pragma once

#include <QString>
#include <QStringList>

// The game's arguments are built as a list, one entry per argument, and
// handed to the game without a shell: an address or password holding blanks,
// quotes or semicolons stays one argument exactly as typed.
//
// A password counts as given when its text is not empty; blanks count.

// {"-host"} or {"-host", "-password=<password>"}.
QStringList hostGameArguments(const QString &password);

// {"-join=<address>"} or {"-join=<address>", "-password=<password>"}.
QStringList joinGameArguments(const QString &address, const QString &password);
