#pragma once

#include <QSettings>

// Where the settings live: the INI file ~/.config/SkarnelNet/SkarnelNet.ini
// on Linux (SettingsLocation_posix.cpp); the registry key
// HKEY_CURRENT_USER\Software\SkarnelNet on Windows (SettingsLocation_win.cpp),
// with every setting a text value there.
QSettings openSettingsStore();
