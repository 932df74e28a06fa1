#pragma once

#include <memory>

#include "probe/IcmpEcho.h"
#include "probe/IcmpSocket.h"

// The echo service over an ICMP socket of a kind the caller chose (tests
// choose the datagram or the raw kind).
std::unique_ptr<IcmpEcho> icmpEchoOver(IcmpSocket socket, QObject *parent = nullptr);
