#pragma once

#include <chrono>

// The periods of hosting and joining. The product always uses the defaults;
// tests hand the window shorter ones so they need not wait half a minute.
struct PlayIntervals
{
    // Keep-alive of a hosted game's registration with the lobby.
    std::chrono::milliseconds keepAlive { 30000 };
    // From the game's start to asking the lobby to reach its port: time for
    // the game to open it.
    std::chrono::milliseconds portCheckDelay { 3000 };
};
