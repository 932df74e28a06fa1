#include "app/SettingsLocation.h"

QSettings openSettingsStore()
{
    // Not (organisation, application), which would add a second key level.
    return QSettings(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\SkarnelNet"), QSettings::NativeFormat);
}
