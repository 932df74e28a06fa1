<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>FreedesktopNotifier</name>
    <message>
        <source>Show game</source>
        <translation>Afficher la partie</translation>
    </message>
</context>
<context>
    <name>GameGrid</name>
    <message>
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message>
        <source>Delete record?</source>
        <translation>Supprimer l&apos;entrée ?</translation>
    </message>
</context>
<context>
    <name>GameListModel</name>
    <message>
        <source>Yes</source>
        <translation>Oui</translation>
    </message>
    <message>
        <source>No</source>
        <translation>Non</translation>
    </message>
    <message>
        <source>Firewalled</source>
        <translation>Bloqué</translation>
    </message>
    <message>
        <source>No ping</source>
        <translation>Pas de ping</translation>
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
        <translation>ID partie</translation>
    </message>
    <message>
        <source>Players</source>
        <translation>Joueurs</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Mot de passe</translation>
    </message>
    <message>
        <source>Description</source>
        <translation>Description</translation>
    </message>
</context>
<context>
    <name>GameListSortFilterModel</name>
    <message>
        <source>Favourite host, %1</source>
        <translation>Hôte favori, %1</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Registering game…</source>
        <translation>Inscription de la partie…</translation>
    </message>
    <message>
        <source>registering game</source>
        <translation>inscription de la partie</translation>
    </message>
    <message>
        <source>Withdrawing game…</source>
        <translation>Retrait de la partie…</translation>
    </message>
    <message>
        <source>withdrawing game</source>
        <translation>retrait de la partie</translation>
    </message>
    <message>
        <source>Checking game…</source>
        <translation>Vérification de la partie…</translation>
    </message>
    <message>
        <source>checking game</source>
        <translation>vérification de la partie</translation>
    </message>
    <message>
        <source>Telling the lobby the game has ended…</source>
        <translation>Avis de fin de partie au lobby…</translation>
    </message>
    <message>
        <source>telling the lobby the game has ended</source>
        <translation>avis de fin de partie au lobby</translation>
    </message>
    <message>
        <source>Refreshing game list…</source>
        <translation>Actualisation de la liste…</translation>
    </message>
    <message>
        <source>refreshing game list</source>
        <translation>actualisation de la liste</translation>
    </message>
    <message>
        <source>Waiting: </source>
        <translation>En attente : </translation>
    </message>
    <message>
        <source>Pings answered: %1 of %2</source>
        <translation>Pings reçus : %1 sur %2</translation>
    </message>
    <message>
        <source>Only the first %1 of the lobby&apos;s games are shown.</source>
        <translation>Seules les %1 premières parties du lobby sont affichées.</translation>
    </message>
    <message>
        <source>only the first %1 of the lobby&apos;s games are shown</source>
        <translation>seules les %1 premières parties du lobby sont affichées</translation>
    </message>
    <message>
        <source> (already running)</source>
        <translation> (déjà en cours)</translation>
    </message>
    <message>
        <source>Game</source>
        <translation>Partie</translation>
    </message>
    <message>
        <source>Copy invite link</source>
        <translation>Copier le lien d&apos;invitation</translation>
    </message>
    <message>
        <source>Keep this host at the top</source>
        <translation>Garder cet hôte en haut</translation>
    </message>
    <message>
        <source>Give password!</source>
        <translation>Mot de passe ?</translation>
    </message>
    <message>
        <source>Refresh game list</source>
        <translation>Actualiser la liste</translation>
    </message>
    <message>
        <source>Asks the lobby for the open games and pings their hosts (F5)</source>
        <translation>Demande au lobby les parties ouvertes et envoie un ping à leurs hôtes (F5)</translation>
    </message>
    <message>
        <source>Game path</source>
        <translation>Chemin du jeu</translation>
    </message>
    <message>
        <source>The game&apos;s executable</source>
        <translation>L&apos;exécutable du jeu</translation>
    </message>
    <message>
        <source>Choose the game path</source>
        <translation>Choisir le chemin du jeu</translation>
    </message>
    <message>
        <source>Opens a file dialog to choose the game&apos;s executable (Ctrl+O)</source>
        <translation>Ouvre une boîte de dialogue pour choisir l&apos;exécutable du jeu (Ctrl+O)</translation>
    </message>
    <message>
        <source>Your IP</source>
        <translation>Votre IP</translation>
    </message>
    <message>
        <source>The address under which your game is offered</source>
        <translation>L&apos;adresse sous laquelle votre partie est proposée</translation>
    </message>
    <message>
        <source>Password (optional)</source>
        <translation>Mot de passe (facultatif)</translation>
    </message>
    <message>
        <source>Password of the game you host</source>
        <translation>Mot de passe de la partie que vous hébergez</translation>
    </message>
    <message>
        <source>Description (optional)</source>
        <translation>Description (facultative)</translation>
    </message>
    <message>
        <source>Description of the game you host, at most 50 characters</source>
        <translation>Description de la partie que vous hébergez, 50 caractères au plus</translation>
    </message>
    <message>
        <source>Host</source>
        <translation>Héberger</translation>
    </message>
    <message>
        <source>Registers your game with the lobby and starts it (Alt+H)</source>
        <translation>Inscrit votre partie auprès du lobby et la lance (Alt+H)</translation>
    </message>
    <message>
        <source>IP to join</source>
        <translation>IP à rejoindre</translation>
    </message>
    <message>
        <source>Address of the host to join, filled from the chosen game</source>
        <translation>Adresse de l&apos;hôte à rejoindre, reprise de la partie choisie</translation>
    </message>
    <message>
        <source>Game ID</source>
        <translation>ID de partie</translation>
    </message>
    <message>
        <source>Lobby id of the chosen game, filled from the list</source>
        <translation>Identifiant lobby de la partie choisie, repris de la liste</translation>
    </message>
    <message>
        <source>Password of the game you join</source>
        <translation>Mot de passe de la partie que vous rejoignez</translation>
    </message>
    <message>
        <source>Join</source>
        <translation>Rejoindre</translation>
    </message>
    <message>
        <source>Asks the lobby for the chosen game and starts it (Alt+J)</source>
        <translation>Demande au lobby la partie choisie et la lance (Alt+J)</translation>
    </message>
    <message>
        <source>Filter games</source>
        <translation>Filtrer les parties</translation>
    </message>
    <message>
        <source>Shows the games whose address or description holds the text (Ctrl+F; Esc clears it)</source>
        <translation>Affiche les parties dont l&apos;adresse ou la description contient le texte (Ctrl+F ; Échap l&apos;efface)</translation>
    </message>
    <message>
        <source>Hides games that need a password</source>
        <translation>Masque les parties protégées par un mot de passe</translation>
    </message>
    <message>
        <source>Hides games whose host gave no reply to the ping</source>
        <translation>Masque les parties dont l&apos;hôte n&apos;a pas répondu au ping</translation>
    </message>
    <message>
        <source>Refreshes the list every minute and tells you on the desktop about new games while you are elsewhere</source>
        <translation>Actualise la liste chaque minute et vous signale sur le bureau les nouvelles parties quand vous êtes ailleurs</translation>
    </message>
    <message>
        <source>Available games</source>
        <translation>Parties disponibles</translation>
    </message>
    <message>
        <source>Enter joins the game, Ctrl+C copies its invite link, the Menu key or Shift+F10 opens its menu, Ctrl+Delete hides it</source>
        <translation>Entrée rejoint la partie, Ctrl+C copie son lien d&apos;invitation, la touche Menu ou Maj+F10 ouvre son menu, Ctrl+Suppr la masque</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>État</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>Paramètres</translation>
    </message>
    <message>
        <source>Host game</source>
        <translation>Héberger une partie</translation>
    </message>
    <message>
        <source>Join game</source>
        <translation>Rejoindre une partie</translation>
    </message>
    <message>
        <source>Hide games with a password</source>
        <translation>Masquer si mot de passe</translation>
    </message>
    <message>
        <source>Hide unreachable</source>
        <translation>Masquer les injoignables</translation>
    </message>
    <message>
        <source>Tell me about new games</source>
        <translation>Signaler les nouvelles parties</translation>
    </message>
    <message>
        <source>Password for hosting (optional)</source>
        <translation>Mot de passe pour héberger (facultatif)</translation>
    </message>
    <message>
        <source>Password for joining (optional)</source>
        <translation>Mot de passe pour rejoindre (facultatif)</translation>
    </message>
    <message>
        <source>The port your game listens on, forwarded by the router while you host: a number such as 7777 for TCP and UDP, or 7777/tcp or 7777/udp for one only; empty: none</source>
        <translation>Le port sur lequel votre jeu écoute, redirigé par le routeur pendant que vous hébergez : un nombre comme 7777 pour TCP et UDP, ou 7777/tcp ou 7777/udp pour un seul ; vide : aucun</translation>
    </message>
    <message>
        <source>Game port</source>
        <translation>Port du jeu</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>Invalid data type for &apos;%1&apos;</source>
        <translation>Type de données non valide pour &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Failed to set data for &apos;%1&apos;</source>
        <translation>Impossible d&apos;enregistrer les données de &apos;%1&apos;</translation>
    </message>
</context>
<context>
    <name>UserDialogs</name>
    <message>
        <source>All files (*)</source>
        <extracomment>A file dialog&apos;s filter: the pattern in brackets stays as it is.</extracomment>
        <translation>Tous les fichiers (*)</translation>
    </message>
    <message>
        <source>Exe (*.exe)</source>
        <extracomment>A file dialog&apos;s filter: the pattern in brackets stays as it is.</extracomment>
        <translation>Programmes (*.exe)</translation>
    </message>
</context>
<context>
    <name>UserTexts</name>
    <message>
        <source>Network is down.</source>
        <translation>Le réseau est hors service.</translation>
    </message>
    <message>
        <source>Network is unreachable.</source>
        <translation>Le réseau est injoignable.</translation>
    </message>
    <message>
        <source>Software caused connection abort.</source>
        <translation>Connexion interrompue par le logiciel.</translation>
    </message>
    <message>
        <source>Connection reset by peer.</source>
        <translation>Connexion réinitialisée par le correspondant.</translation>
    </message>
    <message>
        <source>Connection timed out.</source>
        <translation>Délai de connexion dépassé.</translation>
    </message>
    <message>
        <source>Connection refused.</source>
        <translation>Connexion refusée.</translation>
    </message>
    <message>
        <source>No route to host.</source>
        <translation>Aucune route vers l&apos;hôte.</translation>
    </message>
    <message>
        <source>Host not found.</source>
        <translation>Hôte introuvable.</translation>
    </message>
    <message>
        <source>Socket Error # %1<byte value="xd"/>
%2</source>
        <translation>Erreur de socket n° %1<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>Read Timeout</source>
        <translation>Délai de lecture dépassé</translation>
    </message>
    <message>
        <source>The lobby took too long to answer.</source>
        <translation>Le lobby a mis trop de temps à répondre.</translation>
    </message>
    <message>
        <source>The lobby set too many cookies (over %1, or over %2 KiB).</source>
        <translation>Le lobby a posé trop de cookies (plus de %1, ou plus de %2 Kio).</translation>
    </message>
    <message>
        <source>Max line length exceeded.</source>
        <translation>Longueur de ligne maximale dépassée.</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply has too many header lines (over %1).</source>
        <translation>La réponse du lobby a trop de lignes d&apos;en-tête (plus de %1).</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply headers are too large (over %1 KiB).</source>
        <translation>Les en-têtes de la réponse du lobby sont trop grands (plus de %1 Kio).</translation>
    </message>
    <message>
        <source>Connection Closed Gracefully.</source>
        <translation>Connexion fermée proprement.</translation>
    </message>
    <message>
        <source>Undefined situation</source>
        <translation>Situation indéfinie</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply is too large (over %1 MiB).</source>
        <translation>La réponse du lobby est trop grande (plus de %1 Mio).</translation>
    </message>
    <message>
        <source>The lobby&apos;s reply cannot be read: &quot;%1&quot;</source>
        <translation>La réponse du lobby est illisible : &quot;%1&quot;</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value for field &apos;Game_ID&apos;</source>
        <translation>&apos;%1&apos; n&apos;est pas une valeur entière valide pour le champ &apos;Game_ID&apos;</translation>
    </message>
    <message>
        <source>Error in creating game!
<byte value="xd"/></source>
        <translation>Erreur lors de la création de la partie !
<byte value="xd"/></translation>
    </message>
    <message>
        <source>This game is a Windows program: Wine is needed to start it.
Install Wine (sudo apt install wine), or set WineCommand in ~/.config/SkarnelNet/SkarnelNet.ini to the Wine program to use.</source>
        <translation>Ce jeu est un programme Windows : il faut Wine pour le lancer.
Installez Wine (sudo apt install wine), ou indiquez dans WineCommand de ~/.config/SkarnelNet/SkarnelNet.ini le programme Wine à utiliser.</translation>
    </message>
    <message>
        <source>Check path!</source>
        <translation>Vérifiez le chemin !</translation>
    </message>
    <message>
        <source>New version available at </source>
        <translation>Nouvelle version disponible sur </translation>
    </message>
    <message>
        <source>Cannot focus a disabled or invisible window</source>
        <translation>Impossible de donner le focus à une fenêtre désactivée ou invisible</translation>
    </message>
    <message>
        <source>This invite link cannot be used:
%1

An invite link reads skarnelnet://join/&lt;address&gt;/&lt;game id&gt;.</source>
        <translation>Ce lien d&apos;invitation est inutilisable :
%1

Un lien d&apos;invitation s&apos;écrit skarnelnet://join/&lt;adresse&gt;/&lt;id de partie&gt;.</translation>
    </message>
    <message>
        <source>Give the IP to join!</source>
        <translation>Indiquez l&apos;IP à rejoindre !</translation>
    </message>
    <message>
        <source>This is not an address to join:
%1</source>
        <translation>Ce n&apos;est pas une adresse à rejoindre :
%1</translation>
    </message>
    <message>
        <source>This invite link does not match the game list:
%1

The lobby lists this game under %2. Nothing was joined.</source>
        <translation>Ce lien d&apos;invitation ne correspond pas à la liste des parties :
%1

Le lobby indique cette partie sous %2. Aucune partie n&apos;a été rejointe.</translation>
    </message>
    <message>
        <source>The game %1 needs a password:</source>
        <translation>La partie %1 demande un mot de passe :</translation>
    </message>
    <message>
        <source>New game: </source>
        <translation>Nouvelle partie : </translation>
    </message>
    <message>
        <source>Give your IP addres!</source>
        <translation>Indiquez votre adresse IP !</translation>
    </message>
    <message>
        <source>Select game path!</source>
        <translation>Choisissez le chemin du jeu !</translation>
    </message>
    <message>
        <source>Select game from: Available games list.</source>
        <translation>Choisissez une partie dans la liste « Parties disponibles ».</translation>
    </message>
    <message>
        <source>%1 (TCP and UDP)</source>
        <translation>%1 (TCP et UDP)</translation>
    </message>
    <message>
        <source>This is not a game port: %1
Give a number from 1 to 65535, with /tcp or /udp after it for one transport only, or leave the field empty.</source>
        <translation>Ce n&apos;est pas un port de jeu : %1
Indiquez un nombre de 1 à 65535, suivi de /tcp ou /udp pour un seul protocole, ou laissez le champ vide.</translation>
    </message>
    <message>
        <source>Asking the router to forward port %1…</source>
        <translation>Demande au routeur de rediriger le port %1…</translation>
    </message>
    <message>
        <source>The router at %1 forwards its port %2, not %3: players outside your network may not reach your game</source>
        <translation>Le routeur %1 redirige son port %2, et non %3 : les joueurs hors de votre réseau risquent de ne pas atteindre votre partie</translation>
    </message>
    <message>
        <source>Port %1 forwarded by the router at %2</source>
        <translation>Port %1 redirigé par le routeur %2</translation>
    </message>
    <message>
        <source>No router answered: if you are behind one, forward port %1 by hand</source>
        <translation>Aucun routeur n&apos;a répondu : si vous êtes derrière un routeur, redirigez le port %1 à la main</translation>
    </message>
    <message>
        <source>The router did not forward port %1 (it refused with error %2): players outside your network may not reach your game</source>
        <translation>Le routeur n&apos;a pas redirigé le port %1 (refus avec l&apos;erreur %2) : les joueurs hors de votre réseau risquent de ne pas atteindre votre partie</translation>
    </message>
    <message>
        <source>The router did not forward port %1 (UPnP is off or not offered): players outside your network may not reach your game</source>
        <translation>Le routeur n&apos;a pas redirigé le port %1 (UPnP est désactivé ou non proposé) : les joueurs hors de votre réseau risquent de ne pas atteindre votre partie</translation>
    </message>
    <message>
        <source>The router no longer forwards port %1: players outside your network may not reach your game</source>
        <translation>Le routeur ne redirige plus le port %1 : les joueurs hors de votre réseau risquent de ne pas atteindre votre partie</translation>
    </message>
    <message>
        <source>Players can reach your game on port %1</source>
        <translation>Les joueurs peuvent atteindre votre partie sur le port %1</translation>
    </message>
    <message>
        <source>The lobby could not reach your game on port %1: players outside your network cannot join</source>
        <translation>Le lobby n&apos;a pas pu atteindre votre partie sur le port %1 : les joueurs hors de votre réseau ne peuvent pas la rejoindre</translation>
    </message>
    <message>
        <source>The lobby did not check port %1: %2</source>
        <translation>Le lobby n&apos;a pas vérifié le port %1 : %2</translation>
    </message>
    <message>
        <source>This lobby does not check whether players can reach your game</source>
        <translation>Ce lobby ne vérifie pas si les joueurs peuvent atteindre votre partie</translation>
    </message>
    <message>
        <source>The lobby could not check port %1: %2</source>
        <translation>Le lobby n&apos;a pas pu vérifier le port %1 : %2</translation>
    </message>
    <message>
        <source>The lobby&apos;s answer about port %1 could not be read: %2</source>
        <translation>La réponse du lobby sur le port %1 est illisible : %2</translation>
    </message>
    <message>
        <source>Port %1 cannot be checked from outside: only the game itself can tell whether UDP gets through</source>
        <translation>Le port %1 ne peut pas être vérifié de l&apos;extérieur : seul le jeu lui-même peut dire si l&apos;UDP passe</translation>
    </message>
    <message>
        <source>The lobby could not reach your game on port %1, so players outside your network cannot join it.

Forward this port to this computer in your router (or turn on UPnP or NAT-PMP there), let it through the firewall, and host again.</source>
        <translation>Le lobby n&apos;a pas pu atteindre votre partie sur le port %1 : les joueurs hors de votre réseau ne peuvent donc pas la rejoindre.

Redirigez ce port vers cet ordinateur dans votre routeur (ou activez-y UPnP ou NAT-PMP), laissez-le passer le pare-feu, puis hébergez à nouveau.</translation>
    </message>
</context>
</TS>
