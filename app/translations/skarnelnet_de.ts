<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>FreedesktopNotifier</name>
    <message>
        <source>Show game</source>
        <translation>Spiel zeigen</translation>
    </message>
</context>
<context>
    <name>GameGrid</name>
    <message>
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message>
        <source>Delete record?</source>
        <translation>Eintrag löschen?</translation>
    </message>
</context>
<context>
    <name>GameListModel</name>
    <message>
        <source>Yes</source>
        <translation>Ja</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nein</translation>
    </message>
    <message>
        <source>Firewalled</source>
        <translation>Blockiert</translation>
    </message>
    <message>
        <source>No ping</source>
        <translation>Kein Ping</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>PING</source>
        <translation>PING</translation>
    </message>
    <message>
        <source>Game_ID</source>
        <translation>Spiel-ID</translation>
    </message>
    <message>
        <source>Players</source>
        <translation>Spieler</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Passwort</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Beschreibung</translation>
    </message>
</context>
<context>
    <name>GameListSortFilterModel</name>
    <message>
        <source>Favourite host, %1</source>
        <translation>Favorisierter Host, %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Registering game…</source>
        <translation>Spiel wird angemeldet…</translation>
    </message>
    <message>
        <source>registering game</source>
        <translation>Spiel wird angemeldet</translation>
    </message>
    <message>
        <source>Withdrawing game…</source>
        <translation>Spiel wird abgemeldet…</translation>
    </message>
    <message>
        <source>withdrawing game</source>
        <translation>Spiel wird abgemeldet</translation>
    </message>
    <message>
        <source>Checking game…</source>
        <translation>Spiel wird geprüft…</translation>
    </message>
    <message>
        <source>checking game</source>
        <translation>Spiel wird geprüft</translation>
    </message>
    <message>
        <source>Telling the lobby the game has ended…</source>
        <translation>Lobby wird über das Spielende informiert…</translation>
    </message>
    <message>
        <source>telling the lobby the game has ended</source>
        <translation>Lobby wird über das Spielende informiert</translation>
    </message>
    <message>
        <source>Refreshing game list…</source>
        <translation>Spieleliste wird aktualisiert…</translation>
    </message>
    <message>
        <source>refreshing game list</source>
        <translation>Spieleliste wird aktualisiert</translation>
    </message>
    <message>
        <source>Waiting: </source>
        <translation>Wartend: </translation>
    </message>
    <message>
        <source>Pings answered: %1 of %2</source>
        <translation>Pings beantwortet: %1 von %2</translation>
    </message>
    <message>
        <source>Only the first %1 of the lobby&apos;s games are shown.</source>
        <translation>Nur die ersten %1 Spiele der Lobby werden gezeigt.</translation>
    </message>
    <message>
        <source>only the first %1 of the lobby&apos;s games are shown</source>
        <translation>nur die ersten %1 Spiele der Lobby werden gezeigt</translation>
    </message>
    <message>
        <source> (already running)</source>
        <translation> (läuft bereits)</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Spiel</translation>
    </message>
    <message>
        <source>Copy invite link</source>
        <translation>Einladungslink kopieren</translation>
    </message>
    <message>
        <source>Keep this host at the top</source>
        <translation>Diesen Host oben halten</translation>
    </message>
    <message>
        <source>Give password!</source>
        <translation>Passwort eingeben!</translation>
    </message>
    <message>
        <source>Refresh game list</source>
        <translation>Liste aktualisieren</translation>
    </message>
    <message>
        <source>Asks the lobby for the open games and pings their hosts (F5)</source>
        <translation>Fragt die Lobby nach offenen Spielen und pingt deren Hosts (F5)</translation>
    </message>
    <message>
        <source>Game path</source>
        <translation>Spielpfad</translation>
    </message>
    <message>
        <source>The game&apos;s executable</source>
        <translation>Die ausführbare Datei des Spiels</translation>
    </message>
    <message>
        <source>Choose the game path</source>
        <translation>Spielpfad wählen</translation>
    </message>
    <message>
        <source>Opens a file dialog to choose the game&apos;s executable (Ctrl+O)</source>
        <translation>Öffnet einen Dateidialog zur Wahl der ausführbaren Datei des Spiels (Strg+O)</translation>
    </message>
    <message>
        <source>Your IP</source>
        <translation>Deine IP</translation>
    </message>
    <message>
        <source>The address under which your game is offered</source>
        <translation>Die Adresse, unter der dein Spiel angeboten wird</translation>
    </message>
    <message>
        <source>Password (optional)</source>
        <translation>Passwort (optional)</translation>
    </message>
    <message>
        <source>Password of the game you host</source>
        <translation>Passwort des Spiels, das du hostest</translation>
    </message>
    <message>
        <source>Description (optional)</source>
        <translation>Beschreibung (optional)</translation>
    </message>
    <message>
        <source>Description of the game you host, at most 50 characters</source>
        <translation>Beschreibung des Spiels, das du hostest, höchstens 50 Zeichen</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Hosten</translation>
    </message>
    <message>
        <source>Registers your game with the lobby and starts it (Alt+H)</source>
        <translation>Meldet dein Spiel bei der Lobby an und startet es (Alt+H)</translation>
    </message>
    <message>
        <source>IP to join</source>
        <translation>IP zum Beitreten</translation>
    </message>
    <message>
        <source>Address of the host to join, filled from the chosen game</source>
        <translation>Adresse des Hosts, dem du beitrittst, aus dem gewählten Spiel</translation>
    </message>
    <message>
        <source>Game ID</source>
        <translation>Spiel-ID</translation>
    </message>
    <message>
        <source>Lobby id of the chosen game, filled from the list</source>
        <translation>Lobby-ID des gewählten Spiels, aus der Liste</translation>
    </message>
    <message>
        <source>Password of the game you join</source>
        <translation>Passwort des Spiels, dem du beitrittst</translation>
    </message>
    <message>
        <source>Join</source>
        <translation>Beitreten</translation>
    </message>
    <message>
        <source>Asks the lobby for the chosen game and starts it (Alt+J)</source>
        <translation>Fragt die Lobby nach dem gewählten Spiel und startet es (Alt+J)</translation>
    </message>
    <message>
        <source>Filter games</source>
        <translation>Spiele filtern</translation>
    </message>
    <message>
        <source>Shows the games whose address or description holds the text (Ctrl+F; Esc clears it)</source>
        <translation>Zeigt die Spiele, deren Adresse oder Beschreibung den Text enthält (Strg+F; Esc leert das Feld)</translation>
    </message>
    <message>
        <source>Hides games that need a password</source>
        <translation>Blendet Spiele mit Passwort aus</translation>
    </message>
    <message>
        <source>Hides games whose host gave no reply to the ping</source>
        <translation>Blendet Spiele aus, deren Host nicht auf den Ping antwortet</translation>
    </message>
    <message>
        <source>Refreshes the list every minute and tells you on the desktop about new games while you are elsewhere</source>
        <translation>Aktualisiert die Liste jede Minute und meldet neue Spiele auf dem Desktop, während du woanders bist</translation>
    </message>
    <message>
        <source>Available games</source>
        <translation>Verfügbare Spiele</translation>
    </message>
    <message>
        <source>Enter joins the game, Ctrl+C copies its invite link, the Menu key or Shift+F10 opens its menu, Ctrl+Delete hides it</source>
        <translation>Eingabe tritt dem Spiel bei, Strg+C kopiert den Einladungslink, die Menütaste oder Umschalt+F10 öffnet das Menü, Strg+Entf blendet es aus</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message>
        <source>Host game</source>
        <translation>Spiel hosten</translation>
    </message>
    <message>
        <source>Join game</source>
        <translation>Spiel beitreten</translation>
    </message>
    <message>
        <source>Hide games with a password</source>
        <translation>Spiele mit Passwort ausblenden</translation>
    </message>
    <message>
        <source>Hide unreachable</source>
        <translation>Unerreichbare ausblenden</translation>
    </message>
    <message>
        <source>Tell me about new games</source>
        <translation>Neue Spiele melden</translation>
    </message>
    <message>
        <source>Password for hosting (optional)</source>
        <translation>Passwort zum Hosten (optional)</translation>
    </message>
    <message>
        <source>Password for joining (optional)</source>
        <translation>Passwort zum Beitreten (optional)</translation>
    </message>
    <message>
        <source>The port your game listens on, forwarded by the router while you host: a number such as 7777 for TCP and UDP, or 7777/tcp or 7777/udp for one only; empty: none</source>
        <translation>Der Port, auf dem dein Spiel lauscht und den der Router weiterleitet, während du hostest: eine Zahl wie 7777 für TCP und UDP oder 7777/tcp bzw. 7777/udp für nur eines; leer: keiner</translation>
    </message>
    <message>
        <source>Game port</source>
        <translation>Spielport</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>Invalid data type for &apos;%1&apos;</source>
        <translation>Ungültiger Datentyp für &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Daten für &apos;%1&apos; konnten nicht gespeichert werden</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>All files (*)</source>
        <extracomment>A file dialog&apos;s filter: the pattern in brackets stays as it is.</extracomment>
        <translation>Alle Dateien (*)</translation>
    </message>
    <message>
        <source>Exe (*.exe)</source>
        <extracomment>A file dialog&apos;s filter: the pattern in brackets stays as it is.</extracomment>
        <translation>Programme (*.exe)</translation>
    </message>
</context>
<context>
    <name>UserTexts</name>
    <message>
        <source>Network is down.</source>
        <translation>Das Netzwerk ist nicht verfügbar.</translation>
    </message>
    <message>
        <source>Network is unreachable.</source>
        <translation>Das Netzwerk ist nicht erreichbar.</translation>
    </message>
    <message>
        <source>Software caused connection abort.</source>
        <translation>Verbindung durch Software abgebrochen.</translation>
    </message>
    <message>
        <source>Connection reset by peer.</source>
        <translation>Verbindung von der Gegenseite zurückgesetzt.</translation>
    </message>
    <message>
        <source>Connection timed out.</source>
        <translation>Zeitüberschreitung der Verbindung.</translation>
    </message>
    <message>
        <source>Connection refused.</source>
        <translation>Verbindung abgelehnt.</translation>
    </message>
    <message>
        <source>No route to host.</source>
        <translation>Keine Route zum Host.</translation>
    </message>
    <message>
        <source>Host not found.</source>
        <translation>Host nicht gefunden.</translation>
    </message>
    <message>
        <source>Socket Error # %1<byte value="xd"/>
%2</source>
        <translation>Socket-Fehler # %1<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>Read Timeout</source>
        <translation>Zeitüberschreitung beim Lesen</translation>
    </message>
    <message>
        <source>The lobby took too long to answer.</source>
        <translation>Die Lobby hat zu lange nicht geantwortet.</translation>
    </message>
    <message>
        <source>The lobby set too many cookies (over %1, or over %2 KiB).</source>
        <translation>Die Lobby hat zu viele Cookies gesetzt (über %1 oder über %2 KiB).</translation>
    </message>
    <message>
        <source>Max line length exceeded.</source>
        <translation>Maximale Zeilenlänge überschritten.</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply has too many header lines (over %1).</source>
        <translation>Die Antwort der Lobby hat zu viele Kopfzeilen (über %1).</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply headers are too large (over %1 KiB).</source>
        <translation>Die Kopfzeilen der Lobby-Antwort sind zu groß (über %1 KiB).</translation>
    </message>
    <message>
        <source>Connection Closed Gracefully.</source>
        <translation>Verbindung ordnungsgemäß geschlossen.</translation>
    </message>
    <message>
        <source>Undefined situation</source>
        <translation>Undefinierte Situation</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply is too large (over %1 MiB).</source>
        <translation>Die Antwort der Lobby ist zu groß (über %1 MiB).</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply cannot be read: &quot;%1&quot;</source>
        <translation>Die Antwort der Lobby ist nicht lesbar: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value for field &apos;Game_ID&apos;</source>
        <translation>&apos;%1&apos; ist kein gültiger ganzzahliger Wert für das Feld &apos;Game_ID&apos;</translation>
    </message>
    <message>
        <source>Error in creating game!
<byte value="xd"/></source>
        <translation>Fehler beim Anlegen des Spiels!
<byte value="xd"/></translation>
    </message>
    <message>
        <source>This game is a Windows program: Wine is needed to start it.
Install Wine (sudo apt install wine), or set WineCommand in ~/.config/SkarnelNet/SkarnelNet.ini to the Wine program to use.</source>
        <translation>Dieses Spiel ist ein Windows-Programm: Zum Starten wird Wine gebraucht.
Installiere Wine (sudo apt install wine) oder setze WineCommand in ~/.config/SkarnelNet/SkarnelNet.ini auf das zu verwendende Wine-Programm.</translation>
    </message>
    <message>
        <source>Check path!</source>
        <translation>Pfad prüfen!</translation>
    </message>
    <message>
        <source>New version available at </source>
        <translation>Neue Version verfügbar unter </translation>
    </message>
    <message>
        <source>Cannot focus a disabled or invisible window</source>
        <translation>Ein deaktiviertes oder unsichtbares Fenster kann den Fokus nicht erhalten</translation>
    </message>
    <message>
        <source>This invite link cannot be used:
%1

An invite link reads skarnelnet://join/&lt;address&gt;/&lt;game id&gt;.</source>
        <translation>Dieser Einladungslink ist nicht verwendbar:
%1

Ein Einladungslink lautet skarnelnet://join/&lt;Adresse&gt;/&lt;Spiel-ID&gt;.</translation>
    </message>
    <message>
        <source>Give the IP to join!</source>
        <translation>Gib die IP zum Beitreten an!</translation>
    </message>
    <message>
        <source>This is not an address to join:
%1</source>
        <translation>Dies ist keine Adresse zum Beitreten:
%1</translation>
    </message>
    <message>
        <source>This invite link does not match the game list:
%1

The lobby lists this game under %2. Nothing was joined.</source>
        <translation>Dieser Einladungslink passt nicht zur Spieleliste:
%1

Die Lobby führt dieses Spiel unter %2. Es wurde nichts beigetreten.</translation>
    </message>
    <message>
        <source>The game %1 needs a password:</source>
        <translation>Das Spiel %1 braucht ein Passwort:</translation>
    </message>
    <message>
        <source>New game: </source>
        <translation>Neues Spiel: </translation>
    </message>
    <message>
        <source>Give your IP addres!</source>
        <translation>Gib deine IP-Adresse an!</translation>
    </message>
    <message>
        <source>Select game path!</source>
        <translation>Wähle den Spielpfad!</translation>
    </message>
    <message>
        <source>Select game from: Available games list.</source>
        <translation>Wähle ein Spiel aus der Liste „Verfügbare Spiele“.</translation>
    </message>
    <message>
        <source>%1 (TCP and UDP)</source>
        <translation>%1 (TCP und UDP)</translation>
    </message>
    <message>
        <source>This is not a game port: %1
Give a number from 1 to 65535, with /tcp or /udp after it for one transport only, or leave the field empty.</source>
        <translation>Dies ist kein Spielport: %1
Gib eine Zahl von 1 bis 65535 an, mit /tcp oder /udp dahinter für nur ein Protokoll, oder lass das Feld leer.</translation>
    </message>
    <message>
        <source>Asking the router to forward port %1…</source>
        <translation>Router wird gebeten, Port %1 weiterzuleiten…</translation>
    </message>
    <message>
        <source>The router at %1 forwards its port %2, not %3: players outside your network may not reach your game</source>
        <translation>Der Router unter %1 leitet seinen Port %2 weiter, nicht %3: Spieler außerhalb deines Netzwerks erreichen dein Spiel womöglich nicht</translation>
    </message>
    <message>
        <source>Port %1 forwarded by the router at %2</source>
        <translation>Port %1 vom Router unter %2 weitergeleitet</translation>
    </message>
    <message>
        <source>No router answered: if you are behind one, forward port %1 by hand</source>
        <translation>Kein Router hat geantwortet: Falls du hinter einem bist, leite Port %1 von Hand weiter</translation>
    </message>
    <message>
        <source>The router did not forward port %1 (it refused with error %2): players outside your network may not reach your game</source>
        <translation>Der Router hat Port %1 nicht weitergeleitet (abgelehnt mit Fehler %2): Spieler außerhalb deines Netzwerks erreichen dein Spiel womöglich nicht</translation>
    </message>
    <message>
        <source>The router did not forward port %1 (UPnP is off or not offered): players outside your network may not reach your game</source>
        <translation>Der Router hat Port %1 nicht weitergeleitet (UPnP ist aus oder wird nicht angeboten): Spieler außerhalb deines Netzwerks erreichen dein Spiel womöglich nicht</translation>
    </message>
    <message>
        <source>The router no longer forwards port %1: players outside your network may not reach your game</source>
        <translation>Der Router leitet Port %1 nicht mehr weiter: Spieler außerhalb deines Netzwerks erreichen dein Spiel womöglich nicht</translation>
    </message>
    <message>
        <source>Players can reach your game on port %1</source>
        <translation>Spieler erreichen dein Spiel auf Port %1</translation>
    </message>
    <message>
        <source>The lobby could not reach your game on port %1: players outside your network cannot join</source>
        <translation>Die Lobby hat dein Spiel auf Port %1 nicht erreicht: Spieler außerhalb deines Netzwerks können nicht beitreten</translation>
    </message>
    <message>
        <source>The lobby did not check port %1: %2</source>
        <translation>Die Lobby hat Port %1 nicht geprüft: %2</translation>
    </message>
    <message>
        <source>This lobby does not check whether players can reach your game</source>
        <translation>Diese Lobby prüft nicht, ob Spieler dein Spiel erreichen</translation>
    </message>
    <message>
        <source>The lobby could not check port %1: %2</source>
        <translation>Die Lobby konnte Port %1 nicht prüfen: %2</translation>
    </message>
    <message>
        <source>The lobby&apos;s answer about port %1 could not be read: %2</source>
        <translation>Die Antwort der Lobby zu Port %1 ist nicht lesbar: %2</translation>
    </message>
    <message>
        <source>Port %1 cannot be checked from outside: only the game itself can tell whether UDP gets through</source>
        <translation>Port %1 lässt sich von außen nicht prüfen: Nur das Spiel selbst kann sagen, ob UDP durchkommt</translation>
    </message>
    <message>
        <source>The lobby could not reach your game on port %1, so players outside your network cannot join it.

Forward this port to this computer in your router (or turn on UPnP or NAT-PMP there), let it through the firewall, and host again.</source>
        <translation>Die Lobby hat dein Spiel auf Port %1 nicht erreicht, also können Spieler außerhalb deines Netzwerks nicht beitreten.

Leite diesen Port in deinem Router an diesen Computer weiter (oder schalte dort UPnP oder NAT-PMP ein), lass ihn durch die Firewall und hoste erneut.</translation>
    </message>
</context>
</TS>
