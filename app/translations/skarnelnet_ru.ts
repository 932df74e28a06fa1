<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>FreedesktopNotifier</name>
    <message>
        <source>Show game</source>
        <translation>Показать игру</translation>
    </message>
</context>
<context>
    <name>GameGrid</name>
    <message>
        <source>Confirm</source>
        <translation>Подтверждение</translation>
    </message>
    <message>
        <source>Delete record?</source>
        <translation>Удалить запись?</translation>
    </message>
</context>
<context>
    <name>GameListModel</name>
    <message>
        <source>Yes</source>
        <translation>Да</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Нет</translation>
    </message>
    <message>
        <source>Firewalled</source>
        <translation>Блокирован</translation>
    </message>
    <message>
        <source>No ping</source>
        <translation>Нет пинга</translation>
    </message>
    <message>
        <source>IP</source>
        <translation>IP</translation>
    </message>
    <message>
        <source>PING</source>
        <translation>ПИНГ</translation>
    </message>
    <message>
        <source>Game_ID</source>
        <translation>ID игры</translation>
    </message>
    <message>
        <source>Players</source>
        <translation>Игроки</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Пароль</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Описание</translation>
    </message>
</context>
<context>
    <name>GameListSortFilterModel</name>
    <message>
        <source>Favourite host, %1</source>
        <translation>Избранный хост, %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Registering game…</source>
        <translation>Регистрация игры…</translation>
    </message>
    <message>
        <source>registering game</source>
        <translation>регистрация игры</translation>
    </message>
    <message>
        <source>Withdrawing game…</source>
        <translation>Снятие игры…</translation>
    </message>
    <message>
        <source>withdrawing game</source>
        <translation>снятие игры</translation>
    </message>
    <message>
        <source>Checking game…</source>
        <translation>Проверка игры…</translation>
    </message>
    <message>
        <source>checking game</source>
        <translation>проверка игры</translation>
    </message>
    <message>
        <source>Telling the lobby the game has ended…</source>
        <translation>Сообщение лобби о конце игры…</translation>
    </message>
    <message>
        <source>telling the lobby the game has ended</source>
        <translation>сообщение лобби о конце игры</translation>
    </message>
    <message>
        <source>Refreshing game list…</source>
        <translation>Обновление списка игр…</translation>
    </message>
    <message>
        <source>refreshing game list</source>
        <translation>обновление списка игр</translation>
    </message>
    <message>
        <source>Waiting: </source>
        <translation>Ожидают: </translation>
    </message>
    <message>
        <source>Pings answered: %1 of %2</source>
        <translation>Ответов на пинг: %1 из %2</translation>
    </message>
    <message>
        <source>Only the first %1 of the lobby&apos;s games are shown.</source>
        <translation>Показаны только первые %1 игр лобби.</translation>
    </message>
    <message>
        <source>only the first %1 of the lobby&apos;s games are shown</source>
        <translation>показаны только первые %1 игр лобби</translation>
    </message>
    <message>
        <source> (already running)</source>
        <translation> (уже выполняется)</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Игра</translation>
    </message>
    <message>
        <source>Copy invite link</source>
        <translation>Копировать ссылку-приглашение</translation>
    </message>
    <message>
        <source>Keep this host at the top</source>
        <translation>Держать этот хост наверху</translation>
    </message>
    <message>
        <source>Give password!</source>
        <translation>Введите пароль!</translation>
    </message>
    <message>
        <source>Refresh game list</source>
        <translation>Обновить список</translation>
    </message>
    <message>
        <source>Asks the lobby for the open games and pings their hosts (F5)</source>
        <translation>Запрашивает у лобби открытые игры и пингует их хосты (F5)</translation>
    </message>
    <message>
        <source>Game path</source>
        <translation>Путь к игре</translation>
    </message>
    <message>
        <source>The game&apos;s executable</source>
        <translation>Исполняемый файл игры</translation>
    </message>
    <message>
        <source>Choose the game path</source>
        <translation>Выбрать путь к игре</translation>
    </message>
    <message>
        <source>Opens a file dialog to choose the game&apos;s executable (Ctrl+O)</source>
        <translation>Открывает окно выбора исполняемого файла игры (Ctrl+O)</translation>
    </message>
    <message>
        <source>Your IP</source>
        <translation>Ваш IP</translation>
    </message>
    <message>
        <source>The address under which your game is offered</source>
        <translation>Адрес, по которому предлагается ваша игра</translation>
    </message>
    <message>
        <source>Password (optional)</source>
        <translation>Пароль (необязательно)</translation>
    </message>
    <message>
        <source>Password of the game you host</source>
        <translation>Пароль игры, которую вы создаёте</translation>
    </message>
    <message>
        <source>Description (optional)</source>
        <translation>Описание (необязательно)</translation>
    </message>
    <message>
        <source>Description of the game you host, at most 50 characters</source>
        <translation>Описание игры, которую вы создаёте, не более 50 символов</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Создать</translation>
    </message>
    <message>
        <source>Registers your game with the lobby and starts it (Alt+H)</source>
        <translation>Регистрирует вашу игру в лобби и запускает её (Alt+H)</translation>
    </message>
    <message>
        <source>IP to join</source>
        <translation>IP для входа</translation>
    </message>
    <message>
        <source>Address of the host to join, filled from the chosen game</source>
        <translation>Адрес хоста для входа, из выбранной игры</translation>
    </message>
    <message>
        <source>Game ID</source>
        <translation>ID игры</translation>
    </message>
    <message>
        <source>Lobby id of the chosen game, filled from the list</source>
        <translation>ID выбранной игры в лобби, из списка</translation>
    </message>
    <message>
        <source>Password of the game you join</source>
        <translation>Пароль игры, к которой вы присоединяетесь</translation>
    </message>
    <message>
        <source>Join</source>
        <translation>Войти</translation>
    </message>
    <message>
        <source>Asks the lobby for the chosen game and starts it (Alt+J)</source>
        <translation>Запрашивает у лобби выбранную игру и запускает её (Alt+J)</translation>
    </message>
    <message>
        <source>Filter games</source>
        <translation>Фильтр игр</translation>
    </message>
    <message>
        <source>Shows the games whose address or description holds the text (Ctrl+F; Esc clears it)</source>
        <translation>Показывает игры, адрес или описание которых содержит текст (Ctrl+F; Esc очищает)</translation>
    </message>
    <message>
        <source>Hides games that need a password</source>
        <translation>Скрывает игры с паролем</translation>
    </message>
    <message>
        <source>Hides games whose host gave no reply to the ping</source>
        <translation>Скрывает игры, хост которых не ответил на пинг</translation>
    </message>
    <message>
        <source>Refreshes the list every minute and tells you on the desktop about new games while you are elsewhere</source>
        <translation>Обновляет список каждую минуту и сообщает на рабочем столе о новых играх, пока вы заняты другим</translation>
    </message>
    <message>
        <source>Available games</source>
        <translation>Доступные игры</translation>
    </message>
    <message>
        <source>Enter joins the game, Ctrl+C copies its invite link, the Menu key or Shift+F10 opens its menu, Ctrl+Delete hides it</source>
        <translation>Enter — войти в игру, Ctrl+C — копировать ссылку-приглашение, клавиша Menu или Shift+F10 — меню, Ctrl+Delete — скрыть</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Состояние</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Настройки</translation>
    </message>
    <message>
        <source>Host game</source>
        <translation>Создать игру</translation>
    </message>
    <message>
        <source>Join game</source>
        <translation>Войти в игру</translation>
    </message>
    <message>
        <source>Hide games with a password</source>
        <translation>Скрыть игры с паролем</translation>
    </message>
    <message>
        <source>Hide unreachable</source>
        <translation>Скрыть недоступные</translation>
    </message>
    <message>
        <source>Tell me about new games</source>
        <translation>Сообщать о новых играх</translation>
    </message>
    <message>
        <source>Password for hosting (optional)</source>
        <translation>Пароль для создания игры (необязательно)</translation>
    </message>
    <message>
        <source>Password for joining (optional)</source>
        <translation>Пароль для подключения (необязательно)</translation>
    </message>
    <message>
        <source>The port your game listens on, forwarded by the router while you host: a number such as 7777 for TCP and UDP, or 7777/tcp or 7777/udp for one only; empty: none</source>
        <translation>Порт, на котором ваша игра принимает подключения; роутер пробрасывает его, пока вы создаёте игру: число, например 7777 для TCP и UDP, или 7777/tcp или 7777/udp только для одного; пусто: нет</translation>
    </message>
    <message>
        <source>Game port</source>
        <translation>Порт игры</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>Invalid data type for &apos;%1&apos;</source>
        <translation>Недопустимый тип данных для &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Не удалось сохранить данные &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>All files (*)</source>
        <extracomment>A file dialog&apos;s filter: the pattern in brackets stays as it is.</extracomment>
        <translation>Все файлы (*)</translation>
    </message>
    <message>
        <source>Exe (*.exe)</source>
        <extracomment>A file dialog&apos;s filter: the pattern in brackets stays as it is.</extracomment>
        <translation>Программы (*.exe)</translation>
    </message>
</context>
<context>
    <name>UserTexts</name>
    <message>
        <source>Network is down.</source>
        <translation>Сеть не работает.</translation>
    </message>
    <message>
        <source>Network is unreachable.</source>
        <translation>Сеть недоступна.</translation>
    </message>
    <message>
        <source>Software caused connection abort.</source>
        <translation>Соединение прервано программой.</translation>
    </message>
    <message>
        <source>Connection reset by peer.</source>
        <translation>Соединение сброшено другой стороной.</translation>
    </message>
    <message>
        <source>Connection timed out.</source>
        <translation>Время ожидания соединения истекло.</translation>
    </message>
    <message>
        <source>Connection refused.</source>
        <translation>В соединении отказано.</translation>
    </message>
    <message>
        <source>No route to host.</source>
        <translation>Нет маршрута к хосту.</translation>
    </message>
    <message>
        <source>Host not found.</source>
        <translation>Хост не найден.</translation>
    </message>
    <message>
        <source>Socket Error # %1<byte value="xd"/>
%2</source>
        <translation>Ошибка сокета № %1<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>Read Timeout</source>
        <translation>Время чтения истекло</translation>
    </message>
    <message>
        <source>The lobby took too long to answer.</source>
        <translation>Лобби слишком долго не отвечало.</translation>
    </message>
    <message>
        <source>The lobby set too many cookies (over %1, or over %2 KiB).</source>
        <translation>Лобби установило слишком много cookie (более %1 или более %2 КиБ).</translation>
    </message>
    <message>
        <source>Max line length exceeded.</source>
        <translation>Превышена максимальная длина строки.</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply has too many header lines (over %1).</source>
        <translation>В ответе лобби слишком много строк заголовка (более %1).</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply headers are too large (over %1 KiB).</source>
        <translation>Заголовки ответа лобби слишком велики (более %1 КиБ).</translation>
    </message>
    <message>
        <source>Connection Closed Gracefully.</source>
        <translation>Соединение закрыто штатно.</translation>
    </message>
    <message>
        <source>Undefined situation</source>
        <translation>Неопределённая ситуация</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply is too large (over %1 MiB).</source>
        <translation>Ответ лобби слишком велик (более %1 МиБ).</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply cannot be read: &quot;%1&quot;</source>
        <translation>Не удаётся прочитать ответ лобби: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value for field &apos;Game_ID&apos;</source>
        <translation>&apos;%1&apos; не является допустимым целым значением для поля &apos;Game_ID&apos;</translation>
    </message>
    <message>
        <source>Error in creating game!
<byte value="xd"/></source>
        <translation>Ошибка при создании игры!
<byte value="xd"/></translation>
    </message>
    <message>
        <source>This game is a Windows program: Wine is needed to start it.
Install Wine (sudo apt install wine), or set WineCommand in ~/.config/SkarnelNet/SkarnelNet.ini to the Wine program to use.</source>
        <translation>Эта игра — программа для Windows: для её запуска нужен Wine.
Установите Wine (sudo apt install wine) или укажите в WineCommand в ~/.config/SkarnelNet/SkarnelNet.ini программу Wine, которую нужно использовать.</translation>
    </message>
    <message>
        <source>Check path!</source>
        <translation>Проверьте путь!</translation>
    </message>
    <message>
        <source>New version available at </source>
        <translation>Доступна новая версия: </translation>
    </message>
    <message>
        <source>Cannot focus a disabled or invisible window</source>
        <translation>Нельзя передать фокус отключённому или невидимому окну</translation>
    </message>
    <message>
        <source>This invite link cannot be used:
%1

An invite link reads skarnelnet://join/&lt;address&gt;/&lt;game id&gt;.</source>
        <translation>Эту ссылку-приглашение нельзя использовать:
%1

Ссылка-приглашение выглядит так: skarnelnet://join/&lt;адрес&gt;/&lt;id игры&gt;.</translation>
    </message>
    <message>
        <source>Give the IP to join!</source>
        <translation>Укажите IP для подключения!</translation>
    </message>
    <message>
        <source>This is not an address to join:
%1</source>
        <translation>Это не адрес для подключения:
%1</translation>
    </message>
    <message>
        <source>This invite link does not match the game list:
%1

The lobby lists this game under %2. Nothing was joined.</source>
        <translation>Эта ссылка-приглашение не совпадает со списком игр:
%1

Лобби показывает эту игру по адресу %2. Подключения не было.</translation>
    </message>
    <message>
        <source>The game %1 needs a password:</source>
        <translation>Для игры %1 нужен пароль:</translation>
    </message>
    <message>
        <source>New game: </source>
        <translation>Новая игра: </translation>
    </message>
    <message>
        <source>Give your IP addres!</source>
        <translation>Укажите свой IP-адрес!</translation>
    </message>
    <message>
        <source>Select game path!</source>
        <translation>Выберите путь к игре!</translation>
    </message>
    <message>
        <source>Select game from: Available games list.</source>
        <translation>Выберите игру в списке «Доступные игры».</translation>
    </message>
    <message>
        <source>%1 (TCP and UDP)</source>
        <translation>%1 (TCP и UDP)</translation>
    </message>
    <message>
        <source>This is not a game port: %1
Give a number from 1 to 65535, with /tcp or /udp after it for one transport only, or leave the field empty.</source>
        <translation>Это не порт игры: %1
Укажите число от 1 до 65535, с /tcp или /udp после него для одного протокола, или оставьте поле пустым.</translation>
    </message>
    <message>
        <source>Asking the router to forward port %1…</source>
        <translation>Роутер просят пробросить порт %1…</translation>
    </message>
    <message>
        <source>The router at %1 forwards its port %2, not %3: players outside your network may not reach your game</source>
        <translation>Роутер %1 пробросил свой порт %2, а не %3: игроки вне вашей сети могут не попасть в вашу игру</translation>
    </message>
    <message>
        <source>Port %1 forwarded by the router at %2</source>
        <translation>Порт %1 проброшен роутером %2</translation>
    </message>
    <message>
        <source>No router answered: if you are behind one, forward port %1 by hand</source>
        <translation>Ни один роутер не ответил: если вы за роутером, пробросьте порт %1 вручную</translation>
    </message>
    <message>
        <source>The router did not forward port %1 (it refused with error %2): players outside your network may not reach your game</source>
        <translation>Роутер не пробросил порт %1 (отказ с ошибкой %2): игроки вне вашей сети могут не попасть в вашу игру</translation>
    </message>
    <message>
        <source>The router did not forward port %1 (UPnP is off or not offered): players outside your network may not reach your game</source>
        <translation>Роутер не пробросил порт %1 (UPnP выключен или не поддерживается): игроки вне вашей сети могут не попасть в вашу игру</translation>
    </message>
    <message>
        <source>The router no longer forwards port %1: players outside your network may not reach your game</source>
        <translation>Роутер больше не пробрасывает порт %1: игроки вне вашей сети могут не попасть в вашу игру</translation>
    </message>
    <message>
        <source>Players can reach your game on port %1</source>
        <translation>Игроки могут подключиться к вашей игре на порту %1</translation>
    </message>
    <message>
        <source>The lobby could not reach your game on port %1: players outside your network cannot join</source>
        <translation>Лобби не смогло подключиться к вашей игре на порту %1: игроки вне вашей сети не смогут присоединиться</translation>
    </message>
    <message>
        <source>The lobby did not check port %1: %2</source>
        <translation>Лобби не проверило порт %1: %2</translation>
    </message>
    <message>
        <source>This lobby does not check whether players can reach your game</source>
        <translation>Это лобби не проверяет, могут ли игроки подключиться к вашей игре</translation>
    </message>
    <message>
        <source>The lobby could not check port %1: %2</source>
        <translation>Лобби не смогло проверить порт %1: %2</translation>
    </message>
    <message>
        <source>The lobby&apos;s answer about port %1 could not be read: %2</source>
        <translation>Не удалось прочитать ответ лобби о порте %1: %2</translation>
    </message>
    <message>
        <source>Port %1 cannot be checked from outside: only the game itself can tell whether UDP gets through</source>
        <translation>Порт %1 нельзя проверить снаружи: только сама игра может сказать, проходит ли UDP</translation>
    </message>
    <message>
        <source>The lobby could not reach your game on port %1, so players outside your network cannot join it.

Forward this port to this computer in your router (or turn on UPnP or NAT-PMP there), let it through the firewall, and host again.</source>
        <translation>Лобби не смогло подключиться к вашей игре на порту %1, поэтому игроки вне вашей сети не смогут присоединиться.

Пробросьте этот порт на этот компьютер в настройках роутера (или включите там UPnP или NAT-PMP), разрешите его в брандмауэре и создайте игру заново.</translation>
    </message>
</context>
</TS>
