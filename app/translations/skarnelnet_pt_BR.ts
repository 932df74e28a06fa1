<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_BR">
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
        <translation>Excluir registro?</translation>
    </message>
</context>
<context>
    <name>GameListModel</name>
    <message>
        <source>Yes</source>
        <translation>Sim</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Não</translation>
    </message>
    <message>
        <source>Firewalled</source>
        <translation>Bloqueado</translation>
    </message>
    <message>
        <source>No ping</source>
        <translation>Sem ping</translation>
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
        <translation>ID da partida</translation>
    </message>
    <message>
        <source>Players</source>
        <translation>Jogadores</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Senha</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Descrição</translation>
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
        <translation>Verificando partida…</translation>
    </message>
    <message>
        <source>checking game</source>
        <translation>verificando partida</translation>
    </message>
    <message>
        <source>Telling the lobby the game has ended…</source>
        <translation>Avisando o lobby do fim da partida…</translation>
    </message>
    <message>
        <source>telling the lobby the game has ended</source>
        <translation>avisando o lobby do fim da partida</translation>
    </message>
    <message>
        <source>Refreshing game list…</source>
        <translation>Atualizando lista…</translation>
    </message>
    <message>
        <source>refreshing game list</source>
        <translation>atualizando lista</translation>
    </message>
    <message>
        <source>Waiting: </source>
        <translation>Aguardando: </translation>
    </message>
    <message>
        <source>Pings answered: %1 of %2</source>
        <translation>Pings respondidos: %1 de %2</translation>
    </message>
    <message>
        <source>Only the first %1 of the lobby&apos;s games are shown.</source>
        <translation>Só as primeiras %1 partidas do lobby são mostradas.</translation>
    </message>
    <message>
        <source>only the first %1 of the lobby&apos;s games are shown</source>
        <translation>só as primeiras %1 partidas do lobby são mostradas</translation>
    </message>
    <message>
        <source> (already running)</source>
        <translation> (já em andamento)</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Partida</translation>
    </message>
    <message>
        <source>Copy invite link</source>
        <translation>Copiar link de convite</translation>
    </message>
    <message>
        <source>Keep this host at the top</source>
        <translation>Manter este host no topo</translation>
    </message>
    <message>
        <source>Give password!</source>
        <translation>Digite a senha!</translation>
    </message>
    <message>
        <source>Refresh game list</source>
        <translation>Atualizar lista</translation>
    </message>
    <message>
        <source>Asks the lobby for the open games and pings their hosts (F5)</source>
        <translation>Pede ao lobby as partidas abertas e faz ping nos hosts (F5)</translation>
    </message>
    <message>
        <source>Game path</source>
        <translation>Caminho do jogo</translation>
    </message>
    <message>
        <source>The game&apos;s executable</source>
        <translation>O executável do jogo</translation>
    </message>
    <message>
        <source>Choose the game path</source>
        <translation>Escolher o caminho do jogo</translation>
    </message>
    <message>
        <source>Opens a file dialog to choose the game&apos;s executable (Ctrl+O)</source>
        <translation>Abre uma janela para escolher o executável do jogo (Ctrl+O)</translation>
    </message>
    <message>
        <source>Your IP</source>
        <translation>Seu IP</translation>
    </message>
    <message>
        <source>The address under which your game is offered</source>
        <translation>O endereço com que sua partida é oferecida</translation>
    </message>
    <message>
        <source>Password (optional)</source>
        <translation>Senha (opcional)</translation>
    </message>
    <message>
        <source>Password of the game you host</source>
        <translation>Senha da partida que você hospeda</translation>
    </message>
    <message>
        <source>Description (optional)</source>
        <translation>Descrição (opcional)</translation>
    </message>
    <message>
        <source>Description of the game you host, at most 50 characters</source>
        <translation>Descrição da partida que você hospeda, no máximo 50 caracteres</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Hospedar</translation>
    </message>
    <message>
        <source>Registers your game with the lobby and starts it (Alt+H)</source>
        <translation>Registra sua partida no lobby e a inicia (Alt+H)</translation>
    </message>
    <message>
        <source>IP to join</source>
        <translation>IP para entrar</translation>
    </message>
    <message>
        <source>Address of the host to join, filled from the chosen game</source>
        <translation>Endereço do host onde entrar, preenchido pela partida escolhida</translation>
    </message>
    <message>
        <source>Game ID</source>
        <translation>ID da partida</translation>
    </message>
    <message>
        <source>Lobby id of the chosen game, filled from the list</source>
        <translation>ID no lobby da partida escolhida, preenchido pela lista</translation>
    </message>
    <message>
        <source>Password of the game you join</source>
        <translation>Senha da partida em que você entra</translation>
    </message>
    <message>
        <source>Join</source>
        <translation>Entrar</translation>
    </message>
    <message>
        <source>Asks the lobby for the chosen game and starts it (Alt+J)</source>
        <translation>Pede ao lobby a partida escolhida e a inicia (Alt+J)</translation>
    </message>
    <message>
        <source>Filter games</source>
        <translation>Filtrar partidas</translation>
    </message>
    <message>
        <source>Shows the games whose address or description holds the text (Ctrl+F; Esc clears it)</source>
        <translation>Mostra as partidas cujo endereço ou descrição contém o texto (Ctrl+F; Esc limpa)</translation>
    </message>
    <message>
        <source>Hides games that need a password</source>
        <translation>Oculta partidas que pedem senha</translation>
    </message>
    <message>
        <source>Hides games whose host gave no reply to the ping</source>
        <translation>Oculta partidas cujo host não respondeu ao ping</translation>
    </message>
    <message>
        <source>Refreshes the list every minute and tells you on the desktop about new games while you are elsewhere</source>
        <translation>Atualiza a lista a cada minuto e avisa na área de trabalho sobre novas partidas enquanto você está em outro lugar</translation>
    </message>
    <message>
        <source>Available games</source>
        <translation>Partidas disponíveis</translation>
    </message>
    <message>
        <source>Enter joins the game, Ctrl+C copies its invite link, the Menu key or Shift+F10 opens its menu, Ctrl+Delete hides it</source>
        <translation>Enter entra na partida, Ctrl+C copia o link de convite, a tecla Menu ou Shift+F10 abre o menu, Ctrl+Delete a oculta</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Status</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Configurações</translation>
    </message>
    <message>
        <source>Host game</source>
        <translation>Hospedar partida</translation>
    </message>
    <message>
        <source>Join game</source>
        <translation>Entrar em partida</translation>
    </message>
    <message>
        <source>Hide games with a password</source>
        <translation>Ocultar partidas com senha</translation>
    </message>
    <message>
        <source>Hide unreachable</source>
        <translation>Ocultar inalcançáveis</translation>
    </message>
    <message>
        <source>Tell me about new games</source>
        <translation>Avisar sobre novas partidas</translation>
    </message>
    <message>
        <source>Password for hosting (optional)</source>
        <translation>Senha para hospedar (opcional)</translation>
    </message>
    <message>
        <source>Password for joining (optional)</source>
        <translation>Senha para entrar (opcional)</translation>
    </message>
    <message>
        <source>The port your game listens on, forwarded by the router while you host: a number such as 7777 for TCP and UDP, or 7777/tcp or 7777/udp for one only; empty: none</source>
        <translation>A porta em que seu jogo escuta, redirecionada pelo roteador enquanto você hospeda: um número como 7777 para TCP e UDP, ou 7777/tcp ou 7777/udp para só um; vazio: nenhuma</translation>
    </message>
    <message>
        <source>Game port</source>
        <translation>Porta do jogo</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>Invalid data type for &apos;%1&apos;</source>
        <translation>Tipo de dado inválido para &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Falha ao gravar os dados de &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>All files (*)</source>
        <extracomment>A file dialog&apos;s filter: the pattern in brackets stays as it is.</extracomment>
        <translation>Todos os arquivos (*)</translation>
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
        <translation>A rede está fora do ar.</translation>
    </message>
    <message>
        <source>Network is unreachable.</source>
        <translation>A rede está inalcançável.</translation>
    </message>
    <message>
        <source>Software caused connection abort.</source>
        <translation>O software provocou a interrupção da conexão.</translation>
    </message>
    <message>
        <source>Connection reset by peer.</source>
        <translation>Conexão redefinida pelo outro lado.</translation>
    </message>
    <message>
        <source>Connection timed out.</source>
        <translation>A conexão expirou.</translation>
    </message>
    <message>
        <source>Connection refused.</source>
        <translation>Conexão recusada.</translation>
    </message>
    <message>
        <source>No route to host.</source>
        <translation>Sem rota para o host.</translation>
    </message>
    <message>
        <source>Host not found.</source>
        <translation>Host não encontrado.</translation>
    </message>
    <message>
        <source>Socket Error # %1<byte value="xd"/>
%2</source>
        <translation>Erro de socket nº %1<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>Read Timeout</source>
        <translation>Tempo de leitura esgotado</translation>
    </message>
    <message>
        <source>The lobby took too long to answer.</source>
        <translation>O lobby demorou demais para responder.</translation>
    </message>
    <message>
        <source>The lobby set too many cookies (over %1, or over %2 KiB).</source>
        <translation>O lobby definiu cookies demais (mais de %1, ou mais de %2 KiB).</translation>
    </message>
    <message>
        <source>Max line length exceeded.</source>
        <translation>Comprimento máximo de linha excedido.</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply has too many header lines (over %1).</source>
        <translation>A resposta do lobby tem linhas de cabeçalho demais (mais de %1).</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply headers are too large (over %1 KiB).</source>
        <translation>Os cabeçalhos da resposta do lobby são grandes demais (mais de %1 KiB).</translation>
    </message>
    <message>
        <source>Connection Closed Gracefully.</source>
        <translation>Conexão encerrada normalmente.</translation>
    </message>
    <message>
        <source>Undefined situation</source>
        <translation>Situação indefinida</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply is too large (over %1 MiB).</source>
        <translation>A resposta do lobby é grande demais (mais de %1 MiB).</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply cannot be read: &quot;%1&quot;</source>
        <translation>Não é possível ler a resposta do lobby: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value for field &apos;Game_ID&apos;</source>
        <translation>&apos;%1&apos; não é um valor inteiro válido para o campo &apos;Game_ID&apos;</translation>
    </message>
    <message>
        <source>Error in creating game!
<byte value="xd"/></source>
        <translation>Erro ao criar a partida!
<byte value="xd"/></translation>
    </message>
    <message>
        <source>This game is a Windows program: Wine is needed to start it.
Install Wine (sudo apt install wine), or set WineCommand in ~/.config/SkarnelNet/SkarnelNet.ini to the Wine program to use.</source>
        <translation>Este jogo é um programa do Windows: é preciso o Wine para iniciá-lo.
Instale o Wine (sudo apt install wine) ou defina WineCommand em ~/.config/SkarnelNet/SkarnelNet.ini com o programa Wine a usar.</translation>
    </message>
    <message>
        <source>Check path!</source>
        <translation>Verifique o caminho!</translation>
    </message>
    <message>
        <source>New version available at </source>
        <translation>Nova versão disponível em </translation>
    </message>
    <message>
        <source>Cannot focus a disabled or invisible window</source>
        <translation>Não é possível dar foco a uma janela desativada ou invisível</translation>
    </message>
    <message>
        <source>This invite link cannot be used:
%1

An invite link reads skarnelnet://join/&lt;address&gt;/&lt;game id&gt;.</source>
        <translation>Este link de convite não pode ser usado:
%1

Um link de convite tem a forma skarnelnet://join/&lt;endereço&gt;/&lt;id da partida&gt;.</translation>
    </message>
    <message>
        <source>Give the IP to join!</source>
        <translation>Informe o IP para entrar!</translation>
    </message>
    <message>
        <source>This is not an address to join:
%1</source>
        <translation>Este não é um endereço para entrar:
%1</translation>
    </message>
    <message>
        <source>This invite link does not match the game list:
%1

The lobby lists this game under %2. Nothing was joined.</source>
        <translation>Este link de convite não corresponde à lista de partidas:
%1

O lobby lista esta partida em %2. Nada foi acessado.</translation>
    </message>
    <message>
        <source>The game %1 needs a password:</source>
        <translation>A partida %1 precisa de uma senha:</translation>
    </message>
    <message>
        <source>New game: </source>
        <translation>Nova partida: </translation>
    </message>
    <message>
        <source>Give your IP addres!</source>
        <translation>Informe seu endereço IP!</translation>
    </message>
    <message>
        <source>Select game path!</source>
        <translation>Escolha o caminho do jogo!</translation>
    </message>
    <message>
        <source>Select game from: Available games list.</source>
        <translation>Escolha uma partida da lista &quot;Partidas disponíveis&quot;.</translation>
    </message>
    <message>
        <source>%1 (TCP and UDP)</source>
        <translation>%1 (TCP e UDP)</translation>
    </message>
    <message>
        <source>This is not a game port: %1
Give a number from 1 to 65535, with /tcp or /udp after it for one transport only, or leave the field empty.</source>
        <translation>Isto não é uma porta de jogo: %1
Informe um número de 1 a 65535, com /tcp ou /udp depois para um só protocolo, ou deixe o campo vazio.</translation>
    </message>
    <message>
        <source>Asking the router to forward port %1…</source>
        <translation>Pedindo ao roteador para redirecionar a porta %1…</translation>
    </message>
    <message>
        <source>The router at %1 forwards its port %2, not %3: players outside your network may not reach your game</source>
        <translation>O roteador em %1 redireciona a porta %2 dele, não %3: jogadores fora da sua rede talvez não alcancem sua partida</translation>
    </message>
    <message>
        <source>Port %1 forwarded by the router at %2</source>
        <translation>Porta %1 redirecionada pelo roteador em %2</translation>
    </message>
    <message>
        <source>No router answered: if you are behind one, forward port %1 by hand</source>
        <translation>Nenhum roteador respondeu: se você estiver atrás de um, redirecione a porta %1 manualmente</translation>
    </message>
    <message>
        <source>The router did not forward port %1 (it refused with error %2): players outside your network may not reach your game</source>
        <translation>O roteador não redirecionou a porta %1 (recusou com o erro %2): jogadores fora da sua rede talvez não alcancem sua partida</translation>
    </message>
    <message>
        <source>The router did not forward port %1 (UPnP is off or not offered): players outside your network may not reach your game</source>
        <translation>O roteador não redirecionou a porta %1 (UPnP está desligado ou não é oferecido): jogadores fora da sua rede talvez não alcancem sua partida</translation>
    </message>
    <message>
        <source>The router no longer forwards port %1: players outside your network may not reach your game</source>
        <translation>O roteador não redireciona mais a porta %1: jogadores fora da sua rede talvez não alcancem sua partida</translation>
    </message>
    <message>
        <source>Players can reach your game on port %1</source>
        <translation>Os jogadores alcançam sua partida na porta %1</translation>
    </message>
    <message>
        <source>The lobby could not reach your game on port %1: players outside your network cannot join</source>
        <translation>O lobby não alcançou sua partida na porta %1: jogadores fora da sua rede não conseguem entrar</translation>
    </message>
    <message>
        <source>The lobby did not check port %1: %2</source>
        <translation>O lobby não verificou a porta %1: %2</translation>
    </message>
    <message>
        <source>This lobby does not check whether players can reach your game</source>
        <translation>Este lobby não verifica se os jogadores alcançam sua partida</translation>
    </message>
    <message>
        <source>The lobby could not check port %1: %2</source>
        <translation>O lobby não pôde verificar a porta %1: %2</translation>
    </message>
    <message>
        <source>The lobby&apos;s answer about port %1 could not be read: %2</source>
        <translation>A resposta do lobby sobre a porta %1 não pôde ser lida: %2</translation>
    </message>
    <message>
        <source>Port %1 cannot be checked from outside: only the game itself can tell whether UDP gets through</source>
        <translation>A porta %1 não pode ser verificada de fora: só o próprio jogo sabe dizer se o UDP passa</translation>
    </message>
    <message>
        <source>The lobby could not reach your game on port %1, so players outside your network cannot join it.

Forward this port to this computer in your router (or turn on UPnP or NAT-PMP there), let it through the firewall, and host again.</source>
        <translation>O lobby não alcançou sua partida na porta %1, então jogadores fora da sua rede não conseguem entrar.

Redirecione esta porta para este computador no seu roteador (ou ative UPnP ou NAT-PMP nele), libere-a no firewall e hospede de novo.</translation>
    </message>
</context>
</TS>
