/*
 * Opens the settings as a per-user INI file, with organisation and application both SkarnelNet.
 */
#include "app/SettingsLocation.h"

QSettings openSettingsStore()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("SkarnelNet"),
        QStringLiteral("SkarnelNet"));
}
