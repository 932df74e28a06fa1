# Debian packages from one build: `cpack -G DEB` in the build folder makes
#   skarnelnet     the client, its desktop entry, icons and man page
#   skarnel-lobby  the lobby, its systemd unit and /etc/default settings
# from the install components "client" and "lobby". dpkg-shlibdeps finds the
# libraries each needs; scripts/build-packages.sh builds a Release tree
# with Debian's hardening flags and runs this.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME skarnelnet)
set(CPACK_PACKAGE_VENDOR "SkarnelNet developers")
set(CPACK_PACKAGE_CONTACT "SkarnelNet developers <dev@skarnelnet.invalid>")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL client lobby)
set(CPACK_COMPONENTS_GROUPING IGNORE)

# Descriptions: a synopsis line, then the long text; CPack indents it and
# writes an empty line as the paragraph mark " .".
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

# The changelog's newest entry must be this version.
file(STRINGS "${CMAKE_SOURCE_DIR}/deploy/changelog.in" changelog_top LIMIT_COUNT 1)
set(deb_version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
if(NOT changelog_top MATCHES "\\(${deb_version}\\)")
    message(FATAL_ERROR "deploy/changelog.in needs an entry for ${deb_version} on top")
endif()

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME skarnelnet)
# "games" is for games themselves (in /usr/games); this starts one.
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION net)
# Qt finds its X11 and Wayland platform plugins at run time; no library
# dependency names them.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_CLIENT_PACKAGE_SUGGESTS "wine, skarnel-lobby")
# Qt's own words (the boxes' buttons, the file dialog) in the player's
# language; the program's own catalogues are built in.
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "qt6-translations-l10n")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
    "lobby client for hosting and joining multiplayer games
SkarnelNet is one window beside a multiplayer game. It lists the games
that are open on a lobby, with the round-trip time to each host, hosts a
game (registers it, starts the game, keeps the registration alive and
withdraws it when the game ends) and joins a game.

Windows games are started through Wine.")

set(CPACK_DEBIAN_LOBBY_PACKAGE_NAME skarnel-lobby)
set(CPACK_DEBIAN_LOBBY_PACKAGE_SECTION net)
set(CPACK_DEBIAN_LOBBY_PACKAGE_CONTROL_EXTRA
    "${CMAKE_SOURCE_DIR}/deploy/lobby/conffiles"
    "${CMAKE_SOURCE_DIR}/deploy/lobby/postinst"
    "${CMAKE_SOURCE_DIR}/deploy/lobby/prerm"
    "${CMAKE_SOURCE_DIR}/deploy/lobby/postrm")
set(CPACK_DEBIAN_LOBBY_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_LOBBY_DESCRIPTION
    "lobby service for SkarnelNet clients
The lobby keeps the list of open games that SkarnelNet clients show,
host and join, and answers them over plain HTTP. Games are kept in an
SQLite database.

This package runs it as a sandboxed systemd service that listens on
127.0.0.1 port 8661, the client's built-in lobby address; the address
and further settings are in /etc/default/skarnel-lobby.")

include(CPack)
