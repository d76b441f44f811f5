# The Debian package that `make package` (cpack -G DEB) builds from what
# `cmake --install` puts in place.

set(VISTRAL_MAINTAINER "Vistral maintainers <maintainers@users.noreply.c-seed-df113181.example>"
    CACHE STRING "The package's maintainer, as Name <address>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vistral)
set(CPACK_PACKAGE_VENDOR "The Vistral developers")
set(CPACK_PACKAGE_CONTACT "${VISTRAL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VISTRAL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [[LAN game-server browser for GoldSrc and Source games
Vistral finds servers of the games built on the two Half-Life engines,
GoldSrc (Half-Life and its modifications, such as Counter-Strike) and Source
(Half-Life 2, Counter-Strike: Source), by sweeping a range of addresses or by
broadcasting on the local network. It keeps a watch list of chosen servers,
shows each server's players, rules and anti-cheat tools, and starts the game
client, native or under Wine, connected to the chosen server.
.
The package also holds vistral-query, a command-line companion on the same
query engine that prints JSON for scripts.]])
# The program finds and joins game servers; it is not itself a game.
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/vistral/vistral)
# The libraries come from the binaries; Windows game clients start through wine.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS wine)
# Remembered passwords reach the desktop's keyring through libsecret, which
# QtKeychain loads when it runs, so no library dependency names it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsecret-1-0)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The package installs under /usr, CPack's default for it, whatever prefix the
# build was configured with; the launcher and the desktop entry name /usr too.

include(CPack)
