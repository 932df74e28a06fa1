#pragma once

#include <string_view>

// The paths the lobby answers, matched in one place: the front routes the
// client's requests by them, the operator's routes serve theirs, and the
// metrics count each request under its endpoint.
enum class LobbyEndpoint
{
    // The client's protocol, under /skarnel/.
    Ip,
    Version,
    List,
    AddGame,
    RefreshGame,
    RemoveHost,
    CheckGame,
    StopPlaying,
    CheckPort,
    // The operator's routes.
    Page,
    GamesJson,
    Health,
    Metrics,
    Admin, // anything under /admin/; only Unlist is served
    Other,
    Count,
};

// The endpoint of a request's path (without its query).
LobbyEndpoint lobbyEndpointOf(std::string_view path);

// The one path under /admin/ that is served, to POST only.
inline constexpr std::string_view UnlistPath = "/admin/unlist";

// The client's endpoints whose refusals are an HTTP status (the others answer
// 200 with a refusal text in the body).
constexpr bool repliesWithStatus(LobbyEndpoint endpoint)
{
    return endpoint == LobbyEndpoint::Ip || endpoint == LobbyEndpoint::Version
        || endpoint == LobbyEndpoint::List;
}

constexpr bool isClientEndpoint(LobbyEndpoint endpoint)
{
    return endpoint < LobbyEndpoint::Page;
}
