#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "app/SettingsError.h"
#include "router/MappingMemory.h"

// One stored setting: its key and the value it has while nothing is stored.
struct Setting
{
    const char *key;
    const char *defaultValue;
};

// Every setting the program keeps, in one table.
namespace Settings {
// The game executable, as typed or chosen.
inline constexpr Setting GamePath { "GamePath", "" };
// The port the game listens on, as GamePort writes it ("7777/udp", "7777/tcp",
// "7777" for both); empty: none is forwarded or checked.
inline constexpr Setting GamePort { "GamePort", "" };
// The port mapping the router holds for a hosted game, as MappingRecordText
// writes it, until the router has confirmed its removal.
inline constexpr Setting HeldPortMapping { "PortMapping", "" };
// The lobby's base address; empty means the environment or the built-in default.
inline constexpr Setting LobbyBaseUrl { "LobbyBaseUrl", "" };
// The Wine that starts Windows games: a path, or a name looked up on PATH;
// empty means the `wine` found on PATH.
inline constexpr Setting WineCommand { "WineCommand", "" };
// The language of the window and its boxes, as a code such as "de" or
// "pt_BR"; empty: the system's.
inline constexpr Setting Language { "Language", "" };
// How the game list was left: its filter, its sort and its columns.
inline constexpr Setting ListFilter { "GameList/Filter", "" };
inline constexpr Setting ListHidePassworded { "GameList/HidePassworded", "false" };
inline constexpr Setting ListHideUnreachable { "GameList/HideUnreachable", "false" };
// The title of the sorted column; empty: the lobby's order.
inline constexpr Setting ListSortColumn { "GameList/SortColumn", "" };
inline constexpr Setting ListSortDescending { "GameList/SortDescending", "true" };
// Widths and order of the columns, as the grid's title row saves them.
inline constexpr Setting ListColumns { "GameList/Columns", "" };
// Whether new games are announced on the desktop.
inline constexpr Setting ListNotifyNewGames { "GameList/NotifyNewGames", "false" };
// Hosts whose games are kept at the top: their addresses, separated by blanks.
inline constexpr Setting FavouriteHosts { "GameList/FavouriteHosts", "" };
} // namespace Settings

// The user's settings, where openSettingsStore() keeps them: an INI file in
// the user's config folder (~/.config/SkarnelNet/SkarnelNet.ini, written
// atomically) on Linux, the registry on Windows. It is also where the port
// mapping of a hosted game is remembered, for the next start to remove what a
// crash left behind.
class SettingsStore final : public MappingMemory
{
public:
    SettingsStore() = default;

    static constexpr const char *GamePathKey = Settings::GamePath.key;

    // Empty when the value is missing or the store cannot be opened. Empty,
    // and *error set when given, when the stored value is not text.
    QString readGamePath(std::optional<SettingsError> *error = nullptr) const;

    // The error when the store cannot be written.
    std::optional<SettingsError> writeGamePath(const QString &path) const;

    // Empty when missing or not text; never throws.
    QString readLobbyBaseUrl() const;
    QString readWineCommand() const;
    QString readLanguage() const;

    struct GameListView
    {
        QString filter;
        bool hidePassworded = false;
        bool hideUnreachable = false;
        bool notifyNewGames = false;
        QString sortColumn;
        bool sortDescending = true;
        QByteArray columns;
    };
    // Values that cannot be read give their defaults; never throws.
    GameListView readGameListView() const;
    // False when the store cannot be written; never throws.
    bool writeGameListView(const GameListView &view) const;

    // Never throws; writing returns false when the store cannot be written.
    QStringList readFavouriteHosts() const;
    bool writeFavouriteHosts(const QStringList &hosts) const;

    // The game port's text as stored, which may be no port; empty when
    // missing or not text. Writing returns false when the store cannot be written.
    QString readGamePort() const;
    bool writeGamePort(const QString &text) const;

    std::optional<PortMapping> recall() const override;
    void remember(const PortMapping &mapping) override;
    void forget() override;

    // Where the settings live.
    static QString filePath();
};
