#pragma once

// What a check of a game's port from the lobby found.
enum class PortReach
{
    Reachable, // a TCP connection was opened within the bound
    Unreachable, // refused, reset, no route, or nothing within the bound
    NotChecked, // the lobby stopped, or lacked what a connect takes
};
