#pragma once

#include <QString>

// The user's settings: an INI file in the user's config folder
// (~/.config/SkarnelNet/SkarnelNet.ini), written atomically.
//
//   GamePath      the game executable, as typed or chosen
//   LobbyBaseUrl  the lobby's base address; empty means the default
//   WineCommand   the Wine that starts Windows games; empty means `wine` on PATH
class SettingsStore final
{
public:
    static constexpr char GamePathKey[] = "GamePath";
    static constexpr char LobbyBaseUrlKey[] = "LobbyBaseUrl";
    static constexpr char WineCommandKey[] = "WineCommand";

    // Empty when the value is missing or the store cannot be opened. Throws
    // Failure "Invalid data type for 'GamePath'" when the stored value is not text.
    QString readGamePath() const;

    // Throws Failure "Failed to set data for 'GamePath'" when the store
    // cannot be written.
    void writeGamePath(const QString &path) const;

    // Empty when missing or not text; never throws.
    QString readLobbyBaseUrl() const;
    QString readWineCommand() const;

    // Where the settings live.
    static QString filePath();
};
