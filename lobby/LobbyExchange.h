#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>

#include "lobby/LobbyFailure.h"

// Bounds on how long one request may take.
struct LobbyTimeouts
{
    std::chrono::milliseconds connect { 10000 };
    // The longest gap between two arrivals of data once connected.
    std::chrono::milliseconds read { 10000 };
    // The whole request, from connecting to the reply's last byte: a lobby
    // that drips its reply, or sends headers, trailers or a refused body
    // without end, holds a request no longer than this.
    std::chrono::milliseconds total { 30000 };
};

// What one request brought: the reply body, or why it failed.
struct LobbyResult
{
    QByteArray body;
    std::optional<LobbyFailure> failure;

    bool succeeded() const { return !failure.has_value(); }
};

using LobbyHandler = std::function<void(const LobbyResult &)>;
