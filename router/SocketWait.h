#pragma once

#include <chrono>
#include <cstdint>

// Waits until a socket has something to read, at most wait. False on time-out
// or error. The socket is an int on POSIX and a SOCKET on Windows.
bool waitReadable(std::intptr_t socket, std::chrono::milliseconds wait);
