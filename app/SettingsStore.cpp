/*
 * Reads and writes each setting through a fresh QSettings from openSettingsStore(), so a call sees
 * whatever earlier calls have synced. Plain reads go through textOf, which falls back to the
 * setting's default, and flagOf, which builds on it. Writes set their values, call sync() and then
 * judge the store's status. Only the game path reports a typed SettingsError. The held port
 * mapping is kept as MappingRecordText so that recall() finds it after a restart.
 */
#include "app/SettingsStore.h"

#include <QDir>
#include <QSettings>

#include "app/SettingsLocation.h"

namespace {

// Any value that QSettings does not read as a QString gives the setting's default, and so does a
// missing (invalid) value. For example, a stored number for GamePort reads as "".
QString textOf(const QSettings &store, const Setting &setting)
{
    const QVariant value = store.value(QLatin1String(setting.key));
    return value.metaType().id() == QMetaType::QString ? value.toString()
                                                       : QString::fromLatin1(setting.defaultValue);
}

// Only the exact lower-case text "true" is true, so "True" or "1" read as false. A missing value
// reads as its default, for example true for ListSortDescending.
bool flagOf(const QSettings &store, const Setting &setting)
{
    return textOf(store, setting) == QLatin1String("true");
}

} // namespace

QString SettingsStore::filePath()
{
    return openSettingsStore().fileName();
}

QString SettingsStore::readGamePath(std::optional<SettingsError> *error) const
{
    const QSettings store = openSettingsStore();
    // A store that cannot be opened is skipped, like a missing value.
    if (store.status() != QSettings::NoError)
        return QString();
    const QVariant value = store.value(QLatin1String(GamePathKey));
    // A missing value gives the default, which is empty for GamePath, and leaves *error untouched.
    if (!value.isValid())
        return QString::fromLatin1(Settings::GamePath.defaultValue);
    // A plain INI line is text; anything QSettings reads as another type (a
    // number stored by @Variant, a list, bytes) is not a path.
    if (value.metaType().id() != QMetaType::QString) {
        // error may be null; the caller then sees only the empty path.
        if (error)
            *error = SettingsError { SettingsError::Kind::InvalidDataType, GamePathKey };
        return QString();
    }
    // Either separator is read; the path is shown as the system writes it.
    return QDir::toNativeSeparators(value.toString());
}

std::optional<SettingsError> SettingsStore::writeGamePath(const QString &path) const
{
    QSettings store = openSettingsStore();
    // Stored with native separators, so on Windows "C:/Games/x.exe" is kept as "C:\Games\x.exe".
    store.setValue(QLatin1String(GamePathKey), QDir::toNativeSeparators(path));
    store.sync(); // the INI file is written through a temporary file and renamed
    // setValue reports nothing itself; only the status after sync() shows that the write failed.
    if (store.status() != QSettings::NoError)
        return SettingsError { SettingsError::Kind::NotWritten, GamePathKey };
    return std::nullopt;
}

QString SettingsStore::readLobbyBaseUrl() const
{
    return textOf(openSettingsStore(), Settings::LobbyBaseUrl);
}

QString SettingsStore::readWineCommand() const
{
    return textOf(openSettingsStore(), Settings::WineCommand);
}

QString SettingsStore::readLanguage() const
{
    return textOf(openSettingsStore(), Settings::Language);
}

SettingsStore::GameListView SettingsStore::readGameListView() const
{
    const QSettings store = openSettingsStore();
    GameListView view;
    view.filter = textOf(store, Settings::ListFilter);
    view.hidePassworded = flagOf(store, Settings::ListHidePassworded);
    view.hideUnreachable = flagOf(store, Settings::ListHideUnreachable);
    view.notifyNewGames = flagOf(store, Settings::ListNotifyNewGames);
    view.sortColumn = textOf(store, Settings::ListSortColumn);
    view.sortDescending = flagOf(store, Settings::ListSortDescending);
    // An empty stored value gives an empty array.
    view.columns = QByteArray::fromBase64(textOf(store, Settings::ListColumns).toLatin1());
    return view;
}

bool SettingsStore::writeGameListView(const GameListView &view) const
{
    // Flags are written as the same texts flagOf reads back, so a written view reads back
    // unchanged.
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    QSettings store = openSettingsStore();
    store.setValue(QLatin1String(Settings::ListFilter.key), view.filter);
    store.setValue(QLatin1String(Settings::ListHidePassworded.key), flag(view.hidePassworded));
    store.setValue(QLatin1String(Settings::ListHideUnreachable.key), flag(view.hideUnreachable));
    store.setValue(QLatin1String(Settings::ListNotifyNewGames.key), flag(view.notifyNewGames));
    store.setValue(QLatin1String(Settings::ListSortColumn.key), view.sortColumn);
    store.setValue(QLatin1String(Settings::ListSortDescending.key), flag(view.sortDescending));
    // As text, so that the file stays plain lines.
    store.setValue(
        QLatin1String(Settings::ListColumns.key), QString::fromLatin1(view.columns.toBase64()));
    // One sync covers all seven values, and a single status judges them together, so a false
    // result does not say which value failed.
    store.sync();
    return store.status() == QSettings::NoError;
}

QStringList SettingsStore::readFavouriteHosts() const
{
    // Hosts are split at blanks, so runs of blanks or an empty value give no empty entries; a host
    // containing a blank would come back as two.
    return textOf(openSettingsStore(), Settings::FavouriteHosts).split(u' ', Qt::SkipEmptyParts);
}

bool SettingsStore::writeFavouriteHosts(const QStringList &hosts) const
{
    QSettings store = openSettingsStore();
    store.setValue(QLatin1String(Settings::FavouriteHosts.key), hosts.join(u' '));
    store.sync();
    return store.status() == QSettings::NoError;
}

QString SettingsStore::readGamePort() const
{
    return textOf(openSettingsStore(), Settings::GamePort);
}

bool SettingsStore::writeGamePort(const QString &text) const
{
    QSettings store = openSettingsStore();
    store.setValue(QLatin1String(Settings::GamePort.key), text);
    store.sync();
    return store.status() == QSettings::NoError;
}

std::optional<PortMapping> SettingsStore::recall() const
{
    // The stored text, empty when nothing is held, goes to MappingRecordText::fromText, which
    // decides whether it holds a mapping.
    return MappingRecordText::fromText(textOf(openSettingsStore(), Settings::HeldPortMapping));
}

// Kept at once: the record is what lets the next start clean up after a crash.
void SettingsStore::remember(const PortMapping &mapping)
{
    QSettings store = openSettingsStore();
    store.setValue(
        QLatin1String(Settings::HeldPortMapping.key), MappingRecordText::toText(mapping));
    // A failed sync goes unreported here and in forget(), since the interface returns nothing.
    store.sync();
}

void SettingsStore::forget()
{
    QSettings store = openSettingsStore();
    // Once the key is removed, recall() reads the empty default again.
    store.remove(QLatin1String(Settings::HeldPortMapping.key));
    store.sync();
}
