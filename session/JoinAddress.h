#pragma once

#include <QStringView>

// The address a player joins, as the game gets it after -join=.
namespace JoinAddress {

// Four decimal numbers of 0 to 255, without leading zeros (some readers
// take those for octal).
bool isDottedIpv4(QStringView text);

// A dotted IPv4 address, an IPv6 address or a host name of letters, digits
// and inner hyphens in dot-separated labels (whose last is not a number, so
// that "127.0.0.300" is no name). Nothing else reaches the game.
bool isJoinable(QStringView text);

} // namespace JoinAddress
