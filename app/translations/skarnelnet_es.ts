<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>FreedesktopNotifier</name>
    <message>
        <source>Show game</source>
        <translation>Mostrar partida</translation>
    </message>
</context>
<context>
    <name>GameGrid</name>
    <message>
        <source>Confirm</source>
        <translation>Confirmar</translation>
    </message>
    <message>
        <source>Delete record?</source>
        <translation>¿Borrar registro?</translation>
    </message>
</context>
<context>
    <name>GameListModel</name>
    <message>
        <source>Yes</source>
        <translation>Sí</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Firewalled</source>
        <translation>Bloqueado</translation>
    </message>
    <message>
        <source>No ping</source>
        <translation>Sin ping</translation>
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
        <translation>ID partida</translation>
    </message>
    <message>
        <source>Players</source>
        <translation>Jugadores</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Contraseña</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descripción</translation>
    </message>
</context>
<context>
    <name>GameListSortFilterModel</name>
    <message>
        <source>Favourite host, %1</source>
        <translation>Host favorito, %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Registering game…</source>
        <translation>Registrando partida…</translation>
    </message>
    <message>
        <source>registering game</source>
        <translation>registrando partida</translation>
    </message>
    <message>
        <source>Withdrawing game…</source>
        <translation>Retirando partida…</translation>
    </message>
    <message>
        <source>withdrawing game</source>
        <translation>retirando partida</translation>
    </message>
    <message>
        <source>Checking game…</source>
        <translation>Comprobando partida…</translation>
    </message>
    <message>
        <source>checking game</source>
        <translation>comprobando partida</translation>
    </message>
    <message>
        <source>Telling the lobby the game has ended…</source>
        <translation>Avisando al lobby del fin de la partida…</translation>
    </message>
    <message>
        <source>telling the lobby the game has ended</source>
        <translation>avisando al lobby del fin de la partida</translation>
    </message>
    <message>
        <source>Refreshing game list…</source>
        <translation>Actualizando lista…</translation>
    </message>
    <message>
        <source>refreshing game list</source>
        <translation>actualizando lista</translation>
    </message>
    <message>
        <source>Waiting: </source>
        <translation>En espera: </translation>
    </message>
    <message>
        <source>Pings answered: %1 of %2</source>
        <translation>Pings respondidos: %1 de %2</translation>
    </message>
    <message>
        <source>Only the first %1 of the lobby&apos;s games are shown.</source>
        <translation>Solo se muestran las primeras %1 partidas del lobby.</translation>
    </message>
    <message>
        <source>only the first %1 of the lobby&apos;s games are shown</source>
        <translation>solo se muestran las primeras %1 partidas del lobby</translation>
    </message>
    <message>
        <source> (already running)</source>
        <translation> (ya en curso)</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Partida</translation>
    </message>
    <message>
        <source>Copy invite link</source>
        <translation>Copiar enlace de invitación</translation>
    </message>
    <message>
        <source>Keep this host at the top</source>
        <translation>Mantener este host arriba</translation>
    </message>
    <message>
        <source>Give password!</source>
        <translation>¿Contraseña?</translation>
    </message>
    <message>
        <source>Refresh game list</source>
        <translation>Actualizar lista</translation>
    </message>
    <message>
        <source>Asks the lobby for the open games and pings their hosts (F5)</source>
        <translation>Pide al lobby las partidas abiertas y hace ping a sus hosts (F5)</translation>
    </message>
    <message>
        <source>Game path</source>
        <translation>Ruta del juego</translation>
    </message>
    <message>
        <source>The game&apos;s executable</source>
        <translation>El ejecutable del juego</translation>
    </message>
    <message>
        <source>Choose the game path</source>
        <translation>Elegir la ruta del juego</translation>
    </message>
    <message>
        <source>Opens a file dialog to choose the game&apos;s executable (Ctrl+O)</source>
        <translation>Abre un diálogo para elegir el ejecutable del juego (Ctrl+O)</translation>
    </message>
    <message>
        <source>Your IP</source>
        <translation>Tu IP</translation>
    </message>
    <message>
        <source>The address under which your game is offered</source>
        <translation>La dirección con la que se ofrece tu partida</translation>
    </message>
    <message>
        <source>Password (optional)</source>
        <translation>Contraseña (opcional)</translation>
    </message>
    <message>
        <source>Password of the game you host</source>
        <translation>Contraseña de la partida que alojas</translation>
    </message>
    <message>
        <source>Description (optional)</source>
        <translation>Descripción (opcional)</translation>
    </message>
    <message>
        <source>Description of the game you host, at most 50 characters</source>
        <translation>Descripción de la partida que alojas, 50 caracteres como máximo</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Alojar</translation>
    </message>
    <message>
        <source>Registers your game with the lobby and starts it (Alt+H)</source>
        <translation>Registra tu partida en el lobby y la inicia (Alt+H)</translation>
    </message>
    <message>
        <source>IP to join</source>
        <translation>IP a la que unirse</translation>
    </message>
    <message>
        <source>Address of the host to join, filled from the chosen game</source>
        <translation>Dirección del host al que unirse, tomada de la partida elegida</translation>
    </message>
    <message>
        <source>Game ID</source>
        <translation>ID de partida</translation>
    </message>
    <message>
        <source>Lobby id of the chosen game, filled from the list</source>
        <translation>ID en el lobby de la partida elegida, tomado de la lista</translation>
    </message>
    <message>
        <source>Password of the game you join</source>
        <translation>Contraseña de la partida a la que te unes</translation>
    </message>
    <message>
        <source>Join</source>
        <translation>Unirse</translation>
    </message>
    <message>
        <source>Asks the lobby for the chosen game and starts it (Alt+J)</source>
        <translation>Pide al lobby la partida elegida y la inicia (Alt+J)</translation>
    </message>
    <message>
        <source>Filter games</source>
        <translation>Filtrar partidas</translation>
    </message>
    <message>
        <source>Shows the games whose address or description holds the text (Ctrl+F; Esc clears it)</source>
        <translation>Muestra las partidas cuya dirección o descripción contiene el texto (Ctrl+F; Esc lo borra)</translation>
    </message>
    <message>
        <source>Hides games that need a password</source>
        <translation>Oculta las partidas que piden contraseña</translation>
    </message>
    <message>
        <source>Hides games whose host gave no reply to the ping</source>
        <translation>Oculta las partidas cuyo host no respondió al ping</translation>
    </message>
    <message>
        <source>Refreshes the list every minute and tells you on the desktop about new games while you are elsewhere</source>
        <translation>Actualiza la lista cada minuto y te avisa en el escritorio de partidas nuevas mientras estás en otra cosa</translation>
    </message>
    <message>
        <source>Available games</source>
        <translation>Partidas disponibles</translation>
    </message>
    <message>
        <source>Enter joins the game, Ctrl+C copies its invite link, the Menu key or Shift+F10 opens its menu, Ctrl+Delete hides it</source>
        <translation>Intro se une a la partida, Ctrl+C copia su enlace de invitación, la tecla Menú o Mayús+F10 abre su menú, Ctrl+Supr la oculta</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Estado</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Ajustes</translation>
    </message>
    <message>
        <source>Host game</source>
        <translation>Alojar partida</translation>
    </message>
    <message>
        <source>Join game</source>
        <translation>Unirse a partida</translation>
    </message>
    <message>
        <source>Hide games with a password</source>
        <translation>Ocultar partidas con contraseña</translation>
    </message>
    <message>
        <source>Hide unreachable</source>
        <translation>Ocultar inalcanzables</translation>
    </message>
    <message>
        <source>Tell me about new games</source>
        <translation>Avisarme de partidas nuevas</translation>
    </message>
    <message>
        <source>Password for hosting (optional)</source>
        <translation>Contraseña para alojar (opcional)</translation>
    </message>
    <message>
        <source>Password for joining (optional)</source>
        <translation>Contraseña para unirse (opcional)</translation>
    </message>
    <message>
        <source>The port your game listens on, forwarded by the router while you host: a number such as 7777 for TCP and UDP, or 7777/tcp or 7777/udp for one only; empty: none</source>
        <translation>El puerto en el que escucha tu juego, redirigido por el router mientras alojas: un número como 7777 para TCP y UDP, o 7777/tcp o 7777/udp para uno solo; vacío: ninguno</translation>
    </message>
    <message>
        <source>Game port</source>
        <translation>Puerto</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>Invalid data type for &apos;%1&apos;</source>
        <translation>Tipo de datos no válido para &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>No se pudieron guardar los datos de &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>All files (*)</source>
        <extracomment>A file dialog&apos;s filter: the pattern in brackets stays as it is.</extracomment>
        <translation>Todos los archivos (*)</translation>
    </message>
    <message>
        <source>Exe (*.exe)</source>
        <extracomment>A file dialog&apos;s filter: the pattern in brackets stays as it is.</extracomment>
        <translation>Programas (*.exe)</translation>
    </message>
</context>
<context>
    <name>UserTexts</name>
    <message>
        <source>Network is down.</source>
        <translation>La red no está disponible.</translation>
    </message>
    <message>
        <source>Network is unreachable.</source>
        <translation>La red es inalcanzable.</translation>
    </message>
    <message>
        <source>Software caused connection abort.</source>
        <translation>El software provocó la interrupción de la conexión.</translation>
    </message>
    <message>
        <source>Connection reset by peer.</source>
        <translation>El otro extremo restableció la conexión.</translation>
    </message>
    <message>
        <source>Connection timed out.</source>
        <translation>Se agotó el tiempo de conexión.</translation>
    </message>
    <message>
        <source>Connection refused.</source>
        <translation>Conexión rechazada.</translation>
    </message>
    <message>
        <source>No route to host.</source>
        <translation>No hay ruta al host.</translation>
    </message>
    <message>
        <source>Host not found.</source>
        <translation>Host no encontrado.</translation>
    </message>
    <message>
        <source>Socket Error # %1<byte value="xd"/>
%2</source>
        <translation>Error de socket n.º %1<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>Read Timeout</source>
        <translation>Tiempo de lectura agotado</translation>
    </message>
    <message>
        <source>The lobby took too long to answer.</source>
        <translation>El lobby tardó demasiado en responder.</translation>
    </message>
    <message>
        <source>The lobby set too many cookies (over %1, or over %2 KiB).</source>
        <translation>El lobby puso demasiadas cookies (más de %1, o más de %2 KiB).</translation>
    </message>
    <message>
        <source>Max line length exceeded.</source>
        <translation>Se superó la longitud máxima de línea.</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply has too many header lines (over %1).</source>
        <translation>La respuesta del lobby tiene demasiadas líneas de cabecera (más de %1).</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply headers are too large (over %1 KiB).</source>
        <translation>Las cabeceras de la respuesta del lobby son demasiado grandes (más de %1 KiB).</translation>
    </message>
    <message>
        <source>Connection Closed Gracefully.</source>
        <translation>Conexión cerrada correctamente.</translation>
    </message>
    <message>
        <source>Undefined situation</source>
        <translation>Situación no definida</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply is too large (over %1 MiB).</source>
        <translation>La respuesta del lobby es demasiado grande (más de %1 MiB).</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply cannot be read: &quot;%1&quot;</source>
        <translation>No se puede leer la respuesta del lobby: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value for field &apos;Game_ID&apos;</source>
        <translation>&apos;%1&apos; no es un valor entero válido para el campo &apos;Game_ID&apos;</translation>
    </message>
    <message>
        <source>Error in creating game!
<byte value="xd"/></source>
        <translation>¡Error al crear la partida!
<byte value="xd"/></translation>
    </message>
    <message>
        <source>This game is a Windows program: Wine is needed to start it.
Install Wine (sudo apt install wine), or set WineCommand in ~/.config/SkarnelNet/SkarnelNet.ini to the Wine program to use.</source>
        <translation>Este juego es un programa de Windows: hace falta Wine para iniciarlo.
Instala Wine (sudo apt install wine) o pon en WineCommand de ~/.config/SkarnelNet/SkarnelNet.ini el programa Wine que quieras usar.</translation>
    </message>
    <message>
        <source>Check path!</source>
        <translation>¡Comprueba la ruta!</translation>
    </message>
    <message>
        <source>New version available at </source>
        <translation>Nueva versión disponible en </translation>
    </message>
    <message>
        <source>Cannot focus a disabled or invisible window</source>
        <translation>No se puede dar el foco a una ventana desactivada o invisible</translation>
    </message>
    <message>
        <source>This invite link cannot be used:
%1

An invite link reads skarnelnet://join/&lt;address&gt;/&lt;game id&gt;.</source>
        <translation>Este enlace de invitación no se puede usar:
%1

Un enlace de invitación tiene la forma skarnelnet://join/&lt;dirección&gt;/&lt;id de partida&gt;.</translation>
    </message>
    <message>
        <source>Give the IP to join!</source>
        <translation>¡Indica la IP a la que unirte!</translation>
    </message>
    <message>
        <source>This is not an address to join:
%1</source>
        <translation>Esta no es una dirección a la que unirse:
%1</translation>
    </message>
    <message>
        <source>This invite link does not match the game list:
%1

The lobby lists this game under %2. Nothing was joined.</source>
        <translation>Este enlace de invitación no coincide con la lista de partidas:
%1

El lobby muestra esta partida en %2. No se ha unido a nada.</translation>
    </message>
    <message>
        <source>The game %1 needs a password:</source>
        <translation>La partida %1 necesita una contraseña:</translation>
    </message>
    <message>
        <source>New game: </source>
        <translation>Nueva partida: </translation>
    </message>
    <message>
        <source>Give your IP addres!</source>
        <translation>¡Indica tu dirección IP!</translation>
    </message>
    <message>
        <source>Select game path!</source>
        <translation>¡Elige la ruta del juego!</translation>
    </message>
    <message>
        <source>Select game from: Available games list.</source>
        <translation>Elige una partida de la lista «Partidas disponibles».</translation>
    </message>
    <message>
        <source>%1 (TCP and UDP)</source>
        <translation>%1 (TCP y UDP)</translation>
    </message>
    <message>
        <source>This is not a game port: %1
Give a number from 1 to 65535, with /tcp or /udp after it for one transport only, or leave the field empty.</source>
        <translation>Esto no es un puerto de juego: %1
Escribe un número del 1 al 65535, con /tcp o /udp detrás para un solo protocolo, o deja el campo vacío.</translation>
    </message>
    <message>
        <source>Asking the router to forward port %1…</source>
        <translation>Pidiendo al router que redirija el puerto %1…</translation>
    </message>
    <message>
        <source>The router at %1 forwards its port %2, not %3: players outside your network may not reach your game</source>
        <translation>El router en %1 redirige su puerto %2, no %3: puede que los jugadores de fuera de tu red no lleguen a tu partida</translation>
    </message>
    <message>
        <source>Port %1 forwarded by the router at %2</source>
        <translation>Puerto %1 redirigido por el router en %2</translation>
    </message>
    <message>
        <source>No router answered: if you are behind one, forward port %1 by hand</source>
        <translation>Ningún router respondió: si estás detrás de uno, redirige el puerto %1 a mano</translation>
    </message>
    <message>
        <source>The router did not forward port %1 (it refused with error %2): players outside your network may not reach your game</source>
        <translation>El router no redirigió el puerto %1 (lo rechazó con el error %2): puede que los jugadores de fuera de tu red no lleguen a tu partida</translation>
    </message>
    <message>
        <source>The router did not forward port %1 (UPnP is off or not offered): players outside your network may not reach your game</source>
        <translation>El router no redirigió el puerto %1 (UPnP está desactivado o no se ofrece): puede que los jugadores de fuera de tu red no lleguen a tu partida</translation>
    </message>
    <message>
        <source>The router no longer forwards port %1: players outside your network may not reach your game</source>
        <translation>El router ya no redirige el puerto %1: puede que los jugadores de fuera de tu red no lleguen a tu partida</translation>
    </message>
    <message>
        <source>Players can reach your game on port %1</source>
        <translation>Los jugadores pueden llegar a tu partida en el puerto %1</translation>
    </message>
    <message>
        <source>The lobby could not reach your game on port %1: players outside your network cannot join</source>
        <translation>El lobby no pudo llegar a tu partida en el puerto %1: los jugadores de fuera de tu red no pueden unirse</translation>
    </message>
    <message>
        <source>The lobby did not check port %1: %2</source>
        <translation>El lobby no comprobó el puerto %1: %2</translation>
    </message>
    <message>
        <source>This lobby does not check whether players can reach your game</source>
        <translation>Este lobby no comprueba si los jugadores pueden llegar a tu partida</translation>
    </message>
    <message>
        <source>The lobby could not check port %1: %2</source>
        <translation>El lobby no pudo comprobar el puerto %1: %2</translation>
    </message>
    <message>
        <source>The lobby&apos;s answer about port %1 could not be read: %2</source>
        <translation>No se puede leer la respuesta del lobby sobre el puerto %1: %2</translation>
    </message>
    <message>
        <source>Port %1 cannot be checked from outside: only the game itself can tell whether UDP gets through</source>
        <translation>El puerto %1 no se puede comprobar desde fuera: solo el propio juego puede saber si pasa el UDP</translation>
    </message>
    <message>
        <source>The lobby could not reach your game on port %1, so players outside your network cannot join it.

Forward this port to this computer in your router (or turn on UPnP or NAT-PMP there), let it through the firewall, and host again.</source>
        <translation>El lobby no pudo llegar a tu partida en el puerto %1, así que los jugadores de fuera de tu red no pueden unirse.

Redirige este puerto a este ordenador en tu router (o activa allí UPnP o NAT-PMP), déjalo pasar por el cortafuegos y vuelve a alojar.</translation>
    </message>
</context>
</TS>
