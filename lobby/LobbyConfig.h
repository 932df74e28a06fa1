#pragma once

#include <QString>

namespace LobbyConfig {

// The bundled lobby on this machine, used when nothing else is configured.
inline constexpr quint16 DefaultPort = 8661;
inline constexpr char DefaultBaseUrl[] = "http://127.0.0.1:8661/skarnel/";
inline constexpr char EnvironmentVariable[] = "SKARNELNET_LOBBY_URL";

// The lobby's base address: the environment variable when set and not empty,
// else the stored setting when not empty, else the built-in default.
QString baseUrl(const QString &storedValue);

// The project page lies at the lobby's own address: the base address without
// its "http://" scheme and without the final "/".
QString projectPageAddress(const QString &baseUrl);

} // namespace LobbyConfig
