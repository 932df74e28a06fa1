#pragma once

#include <QString>

#include <array>

// One stored setting: its key and the value it has while nothing is stored.
struct Setting
{
    const char *key;
    const char *defaultValue;
};

// Every setting the program keeps, in one table.
namespace Settings {
// The game executable, as typed or chosen.
inline constexpr Setting GamePath{ "GamePath", "" };
// The lobby's base address; empty means the environment or the built-in default.
inline constexpr Setting LobbyBaseUrl{ "LobbyBaseUrl", "" };
inline constexpr std::array All{ GamePath, LobbyBaseUrl };
} // namespace Settings

// The user's settings: an INI file in the user's config folder
// (~/.config/SkarnelNet/SkarnelNet.ini), written atomically.
class SettingsStore final
{
public:
    static constexpr const char *GamePathKey = Settings::GamePath.key;
    static constexpr const char *LobbyBaseUrlKey = Settings::LobbyBaseUrl.key;

    // Empty when the value is missing or the store cannot be opened. Throws
    // Failure "Invalid data type for 'GamePath'" when the stored value is not text.
    QString readGamePath() const;

    // Throws Failure "Failed to set data for 'GamePath'" when the store
    // cannot be written.
    void writeGamePath(const QString &path) const;

    // Empty when missing or not text; never throws.
    QString readLobbyBaseUrl() const;

    // Where the settings live.
    static QString filePath();
};
