<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL">
<context>
    <name>FreedesktopNotifier</name>
    <message>
        <source>Show game</source>
        <translation>Pokaż grę</translation>
    </message>
</context>
<context>
    <name>GameGrid</name>
    <message>
        <source>Confirm</source>
        <translation>Potwierdź</translation>
    </message>
    <message>
        <source>Delete record?</source>
        <translation>Usunąć wpis?</translation>
    </message>
</context>
<context>
    <name>GameListModel</name>
    <message>
        <source>Yes</source>
        <translation>Tak</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Nie</translation>
    </message>
    <message>
        <source>Firewalled</source>
        <translation>Blokowany</translation>
    </message>
    <message>
        <source>No ping</source>
        <translation>Brak pingu</translation>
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
        <translation>ID gry</translation>
    </message>
    <message>
        <source>Players</source>
        <translation>Gracze</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Hasło</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Opis</translation>
    </message>
</context>
<context>
    <name>GameListSortFilterModel</name>
    <message>
        <source>Favourite host, %1</source>
        <translation>Ulubiony host, %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Registering game…</source>
        <translation>Rejestrowanie gry…</translation>
    </message>
    <message>
        <source>registering game</source>
        <translation>rejestrowanie gry</translation>
    </message>
    <message>
        <source>Withdrawing game…</source>
        <translation>Wycofywanie gry…</translation>
    </message>
    <message>
        <source>withdrawing game</source>
        <translation>wycofywanie gry</translation>
    </message>
    <message>
        <source>Checking game…</source>
        <translation>Sprawdzanie gry…</translation>
    </message>
    <message>
        <source>checking game</source>
        <translation>sprawdzanie gry</translation>
    </message>
    <message>
        <source>Telling the lobby the game has ended…</source>
        <translation>Zgłaszanie lobby końca gry…</translation>
    </message>
    <message>
        <source>telling the lobby the game has ended</source>
        <translation>zgłaszanie lobby końca gry</translation>
    </message>
    <message>
        <source>Refreshing game list…</source>
        <translation>Odświeżanie listy gier…</translation>
    </message>
    <message>
        <source>refreshing game list</source>
        <translation>odświeżanie listy gier</translation>
    </message>
    <message>
        <source>Waiting: </source>
        <translation>Oczekuje: </translation>
    </message>
    <message>
        <source>Pings answered: %1 of %2</source>
        <translation>Odpowiedzi na ping: %1 z %2</translation>
    </message>
    <message>
        <source>Only the first %1 of the lobby&apos;s games are shown.</source>
        <translation>Pokazano tylko pierwsze %1 gier z lobby.</translation>
    </message>
    <message>
        <source>only the first %1 of the lobby&apos;s games are shown</source>
        <translation>pokazano tylko pierwsze %1 gier z lobby</translation>
    </message>
    <message>
        <source> (already running)</source>
        <translation> (już trwa)</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Gra</translation>
    </message>
    <message>
        <source>Copy invite link</source>
        <translation>Kopiuj link zaproszenia</translation>
    </message>
    <message>
        <source>Keep this host at the top</source>
        <translation>Trzymaj ten host na górze</translation>
    </message>
    <message>
        <source>Give password!</source>
        <translation>Podaj hasło!</translation>
    </message>
    <message>
        <source>Refresh game list</source>
        <translation>Odśwież listę gier</translation>
    </message>
    <message>
        <source>Asks the lobby for the open games and pings their hosts (F5)</source>
        <translation>Pobiera z lobby otwarte gry i pinguje ich hosty (F5)</translation>
    </message>
    <message>
        <source>Game path</source>
        <translation>Ścieżka gry</translation>
    </message>
    <message>
        <source>The game&apos;s executable</source>
        <translation>Plik wykonywalny gry</translation>
    </message>
    <message>
        <source>Choose the game path</source>
        <translation>Wybierz ścieżkę gry</translation>
    </message>
    <message>
        <source>Opens a file dialog to choose the game&apos;s executable (Ctrl+O)</source>
        <translation>Otwiera okno wyboru pliku wykonywalnego gry (Ctrl+O)</translation>
    </message>
    <message>
        <source>Your IP</source>
        <translation>Twoje IP</translation>
    </message>
    <message>
        <source>The address under which your game is offered</source>
        <translation>Adres, pod którym oferowana jest twoja gra</translation>
    </message>
    <message>
        <source>Password (optional)</source>
        <translation>Hasło (opcjonalne)</translation>
    </message>
    <message>
        <source>Password of the game you host</source>
        <translation>Hasło gry, którą hostujesz</translation>
    </message>
    <message>
        <source>Description (optional)</source>
        <translation>Opis (opcjonalny)</translation>
    </message>
    <message>
        <source>Description of the game you host, at most 50 characters</source>
        <translation>Opis gry, którą hostujesz, najwyżej 50 znaków</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Hostuj</translation>
    </message>
    <message>
        <source>Registers your game with the lobby and starts it (Alt+H)</source>
        <translation>Rejestruje twoją grę w lobby i ją uruchamia (Alt+H)</translation>
    </message>
    <message>
        <source>IP to join</source>
        <translation>IP do dołączenia</translation>
    </message>
    <message>
        <source>Address of the host to join, filled from the chosen game</source>
        <translation>Adres hosta, do którego dołączasz, z wybranej gry</translation>
    </message>
    <message>
        <source>Game ID</source>
        <translation>ID gry</translation>
    </message>
    <message>
        <source>Lobby id of the chosen game, filled from the list</source>
        <translation>Identyfikator wybranej gry w lobby, z listy</translation>
    </message>
    <message>
        <source>Password of the game you join</source>
        <translation>Hasło gry, do której dołączasz</translation>
    </message>
    <message>
        <source>Join</source>
        <translation>Dołącz</translation>
    </message>
    <message>
        <source>Asks the lobby for the chosen game and starts it (Alt+J)</source>
        <translation>Pyta lobby o wybraną grę i ją uruchamia (Alt+J)</translation>
    </message>
    <message>
        <source>Filter games</source>
        <translation>Filtruj gry</translation>
    </message>
    <message>
        <source>Shows the games whose address or description holds the text (Ctrl+F; Esc clears it)</source>
        <translation>Pokazuje gry, których adres lub opis zawiera tekst (Ctrl+F; Esc czyści)</translation>
    </message>
    <message>
        <source>Hides games that need a password</source>
        <translation>Ukrywa gry wymagające hasła</translation>
    </message>
    <message>
        <source>Hides games whose host gave no reply to the ping</source>
        <translation>Ukrywa gry, których host nie odpowiedział na ping</translation>
    </message>
    <message>
        <source>Refreshes the list every minute and tells you on the desktop about new games while you are elsewhere</source>
        <translation>Odświeża listę co minutę i powiadamia na pulpicie o nowych grach, gdy jesteś gdzie indziej</translation>
    </message>
    <message>
        <source>Available games</source>
        <translation>Dostępne gry</translation>
    </message>
    <message>
        <source>Enter joins the game, Ctrl+C copies its invite link, the Menu key or Shift+F10 opens its menu, Ctrl+Delete hides it</source>
        <translation>Enter dołącza do gry, Ctrl+C kopiuje link zaproszenia, klawisz Menu lub Shift+F10 otwiera menu, Ctrl+Delete ukrywa grę</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ustawienia</translation>
    </message>
    <message>
        <source>Host game</source>
        <translation>Hostuj grę</translation>
    </message>
    <message>
        <source>Join game</source>
        <translation>Dołącz do gry</translation>
    </message>
    <message>
        <source>Hide games with a password</source>
        <translation>Ukryj gry z hasłem</translation>
    </message>
    <message>
        <source>Hide unreachable</source>
        <translation>Ukryj nieosiągalne</translation>
    </message>
    <message>
        <source>Tell me about new games</source>
        <translation>Powiadamiaj o nowych grach</translation>
    </message>
    <message>
        <source>Password for hosting (optional)</source>
        <translation>Hasło do hostowania (opcjonalne)</translation>
    </message>
    <message>
        <source>Password for joining (optional)</source>
        <translation>Hasło do dołączenia (opcjonalne)</translation>
    </message>
    <message>
        <source>The port your game listens on, forwarded by the router while you host: a number such as 7777 for TCP and UDP, or 7777/tcp or 7777/udp for one only; empty: none</source>
        <translation>Port, na którym nasłuchuje twoja gra, przekierowywany przez router podczas hostowania: liczba, np. 7777 dla TCP i UDP, albo 7777/tcp lub 7777/udp tylko dla jednego; puste: żaden</translation>
    </message>
    <message>
        <source>Game port</source>
        <translation>Port gry</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>Invalid data type for &apos;%1&apos;</source>
        <translation>Nieprawidłowy typ danych dla &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Nie udało się zapisać danych &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>All files (*)</source>
        <extracomment>A file dialog&apos;s filter: the pattern in brackets stays as it is.</extracomment>
        <translation>Wszystkie pliki (*)</translation>
    </message>
    <message>
        <source>Exe (*.exe)</source>
        <extracomment>A file dialog&apos;s filter: the pattern in brackets stays as it is.</extracomment>
        <translation>Programy (*.exe)</translation>
    </message>
</context>
<context>
    <name>UserTexts</name>
    <message>
        <source>Network is down.</source>
        <translation>Sieć nie działa.</translation>
    </message>
    <message>
        <source>Network is unreachable.</source>
        <translation>Sieć jest nieosiągalna.</translation>
    </message>
    <message>
        <source>Software caused connection abort.</source>
        <translation>Oprogramowanie przerwało połączenie.</translation>
    </message>
    <message>
        <source>Connection reset by peer.</source>
        <translation>Połączenie zresetowane przez drugą stronę.</translation>
    </message>
    <message>
        <source>Connection timed out.</source>
        <translation>Przekroczono czas połączenia.</translation>
    </message>
    <message>
        <source>Connection refused.</source>
        <translation>Połączenie odrzucone.</translation>
    </message>
    <message>
        <source>No route to host.</source>
        <translation>Brak trasy do hosta.</translation>
    </message>
    <message>
        <source>Host not found.</source>
        <translation>Nie znaleziono hosta.</translation>
    </message>
    <message>
        <source>Socket Error # %1<byte value="xd"/>
%2</source>
        <translation>Błąd gniazda nr %1<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>Read Timeout</source>
        <translation>Przekroczono czas odczytu</translation>
    </message>
    <message>
        <source>The lobby took too long to answer.</source>
        <translation>Lobby zbyt długo nie odpowiadało.</translation>
    </message>
    <message>
        <source>The lobby set too many cookies (over %1, or over %2 KiB).</source>
        <translation>Lobby ustawiło zbyt wiele ciasteczek (ponad %1 lub ponad %2 KiB).</translation>
    </message>
    <message>
        <source>Max line length exceeded.</source>
        <translation>Przekroczono maksymalną długość wiersza.</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply has too many header lines (over %1).</source>
        <translation>Odpowiedź lobby ma zbyt wiele wierszy nagłówka (ponad %1).</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply headers are too large (over %1 KiB).</source>
        <translation>Nagłówki odpowiedzi lobby są zbyt duże (ponad %1 KiB).</translation>
    </message>
    <message>
        <source>Connection Closed Gracefully.</source>
        <translation>Połączenie zamknięte prawidłowo.</translation>
    </message>
    <message>
        <source>Undefined situation</source>
        <translation>Nieokreślona sytuacja</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply is too large (over %1 MiB).</source>
        <translation>Odpowiedź lobby jest zbyt duża (ponad %1 MiB).</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply cannot be read: &quot;%1&quot;</source>
        <translation>Nie można odczytać odpowiedzi lobby: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value for field &apos;Game_ID&apos;</source>
        <translation>&apos;%1&apos; nie jest prawidłową liczbą całkowitą dla pola &apos;Game_ID&apos;</translation>
    </message>
    <message>
        <source>Error in creating game!
<byte value="xd"/></source>
        <translation>Błąd podczas tworzenia gry!
<byte value="xd"/></translation>
    </message>
    <message>
        <source>This game is a Windows program: Wine is needed to start it.
Install Wine (sudo apt install wine), or set WineCommand in ~/.config/SkarnelNet/SkarnelNet.ini to the Wine program to use.</source>
        <translation>Ta gra jest programem dla Windows: do jej uruchomienia potrzebny jest Wine.
Zainstaluj Wine (sudo apt install wine) lub ustaw WineCommand w ~/.config/SkarnelNet/SkarnelNet.ini na program Wine, którego chcesz użyć.</translation>
    </message>
    <message>
        <source>Check path!</source>
        <translation>Sprawdź ścieżkę!</translation>
    </message>
    <message>
        <source>New version available at </source>
        <translation>Nowa wersja dostępna pod adresem </translation>
    </message>
    <message>
        <source>Cannot focus a disabled or invisible window</source>
        <translation>Nie można ustawić fokusu na wyłączonym lub niewidocznym oknie</translation>
    </message>
    <message>
        <source>This invite link cannot be used:
%1

An invite link reads skarnelnet://join/&lt;address&gt;/&lt;game id&gt;.</source>
        <translation>Tego linku zaproszenia nie można użyć:
%1

Link zaproszenia ma postać skarnelnet://join/&lt;adres&gt;/&lt;id gry&gt;.</translation>
    </message>
    <message>
        <source>Give the IP to join!</source>
        <translation>Podaj IP, do którego dołączyć!</translation>
    </message>
    <message>
        <source>This is not an address to join:
%1</source>
        <translation>To nie jest adres, do którego można dołączyć:
%1</translation>
    </message>
    <message>
        <source>This invite link does not match the game list:
%1

The lobby lists this game under %2. Nothing was joined.</source>
        <translation>Ten link zaproszenia nie pasuje do listy gier:
%1

Lobby podaje tę grę pod adresem %2. Nie dołączono do żadnej gry.</translation>
    </message>
    <message>
        <source>The game %1 needs a password:</source>
        <translation>Gra %1 wymaga hasła:</translation>
    </message>
    <message>
        <source>New game: </source>
        <translation>Nowa gra: </translation>
    </message>
    <message>
        <source>Give your IP addres!</source>
        <translation>Podaj swój adres IP!</translation>
    </message>
    <message>
        <source>Select game path!</source>
        <translation>Wybierz ścieżkę gry!</translation>
    </message>
    <message>
        <source>Select game from: Available games list.</source>
        <translation>Wybierz grę z listy „Dostępne gry”.</translation>
    </message>
    <message>
        <source>%1 (TCP and UDP)</source>
        <translation>%1 (TCP i UDP)</translation>
    </message>
    <message>
        <source>This is not a game port: %1
Give a number from 1 to 65535, with /tcp or /udp after it for one transport only, or leave the field empty.</source>
        <translation>To nie jest port gry: %1
Podaj liczbę od 1 do 65535, z /tcp lub /udp na końcu dla jednego protokołu, albo zostaw pole puste.</translation>
    </message>
    <message>
        <source>Asking the router to forward port %1…</source>
        <translation>Proszenie routera o przekierowanie portu %1…</translation>
    </message>
    <message>
        <source>The router at %1 forwards its port %2, not %3: players outside your network may not reach your game</source>
        <translation>Router pod adresem %1 przekierowuje swój port %2, a nie %3: gracze spoza twojej sieci mogą nie dotrzeć do twojej gry</translation>
    </message>
    <message>
        <source>Port %1 forwarded by the router at %2</source>
        <translation>Port %1 przekierowany przez router pod adresem %2</translation>
    </message>
    <message>
        <source>No router answered: if you are behind one, forward port %1 by hand</source>
        <translation>Żaden router nie odpowiedział: jeśli jesteś za routerem, przekieruj port %1 ręcznie</translation>
    </message>
    <message>
        <source>The router did not forward port %1 (it refused with error %2): players outside your network may not reach your game</source>
        <translation>Router nie przekierował portu %1 (odmówił z błędem %2): gracze spoza twojej sieci mogą nie dotrzeć do twojej gry</translation>
    </message>
    <message>
        <source>The router did not forward port %1 (UPnP is off or not offered): players outside your network may not reach your game</source>
        <translation>Router nie przekierował portu %1 (UPnP jest wyłączone lub niedostępne): gracze spoza twojej sieci mogą nie dotrzeć do twojej gry</translation>
    </message>
    <message>
        <source>The router no longer forwards port %1: players outside your network may not reach your game</source>
        <translation>Router nie przekierowuje już portu %1: gracze spoza twojej sieci mogą nie dotrzeć do twojej gry</translation>
    </message>
    <message>
        <source>Players can reach your game on port %1</source>
        <translation>Gracze mogą dotrzeć do twojej gry na porcie %1</translation>
    </message>
    <message>
        <source>The lobby could not reach your game on port %1: players outside your network cannot join</source>
        <translation>Lobby nie dotarło do twojej gry na porcie %1: gracze spoza twojej sieci nie mogą dołączyć</translation>
    </message>
    <message>
        <source>The lobby did not check port %1: %2</source>
        <translation>Lobby nie sprawdziło portu %1: %2</translation>
    </message>
    <message>
        <source>This lobby does not check whether players can reach your game</source>
        <translation>To lobby nie sprawdza, czy gracze mogą dotrzeć do twojej gry</translation>
    </message>
    <message>
        <source>The lobby could not check port %1: %2</source>
        <translation>Lobby nie mogło sprawdzić portu %1: %2</translation>
    </message>
    <message>
        <source>The lobby&apos;s answer about port %1 could not be read: %2</source>
        <translation>Nie można odczytać odpowiedzi lobby o porcie %1: %2</translation>
    </message>
    <message>
        <source>Port %1 cannot be checked from outside: only the game itself can tell whether UDP gets through</source>
        <translation>Portu %1 nie da się sprawdzić z zewnątrz: tylko sama gra wie, czy UDP przechodzi</translation>
    </message>
    <message>
        <source>The lobby could not reach your game on port %1, so players outside your network cannot join it.

Forward this port to this computer in your router (or turn on UPnP or NAT-PMP there), let it through the firewall, and host again.</source>
        <translation>Lobby nie dotarło do twojej gry na porcie %1, więc gracze spoza twojej sieci nie mogą dołączyć.

Przekieruj ten port na ten komputer w routerze (albo włącz tam UPnP lub NAT-PMP), przepuść go przez zaporę i hostuj ponownie.</translation>
    </message>
</context>
</TS>
