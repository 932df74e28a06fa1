/*
 * Maps a request path to its endpoint. Exact operator paths are tried first, then any path under
 * /admin/, then a client file name under /skarnel/, looked up by its position in a table.
 */
#include "server/service/LobbyEndpoint.h"

#include <algorithm>
#include <array>

LobbyEndpoint lobbyEndpointOf(std::string_view path)
{
    if (path == "/" || path == "/skarnel/")
        return LobbyEndpoint::Page;
    if (path == "/healthz")
        return LobbyEndpoint::Health;
    if (path == "/metrics")
        return LobbyEndpoint::Metrics;
    if (path.starts_with("/admin/"))
        return LobbyEndpoint::Admin;
    constexpr std::string_view Prefix = "/skarnel/";
    if (!path.starts_with(Prefix))
        return LobbyEndpoint::Other;
    const std::string_view name = path.substr(Prefix.size());
    if (name == "games.json")
        return LobbyEndpoint::GamesJson;
    // In the enumeration's order.
    static constexpr std::array<std::string_view, 9> Client { "ip.php", "version.php",
        "send_list.php", "add_game.php", "refresh_game.php", "remove_host.php", "check_game.php",
        "stop_playing.php", "check_port.php" };
    const auto found = std::find(Client.begin(), Client.end(), name);
    // The table's index is the enumerator: "refresh_game.php" at index 4 gives RefreshGame. The
    // table and the enumeration's first nine entries must therefore keep one order.
    return found == Client.end() ? LobbyEndpoint::Other : LobbyEndpoint(found - Client.begin());
}
