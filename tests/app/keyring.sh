#!/usr/bin/env bash
# The vault against real keyrings, each step a new process as after a restart:
#  - gnome-keyring's secret service on a private session bus, unlocked with a
#    fixed password: a password is stored, found by a new vault and by
#    secret-tool under the attributes QtKeychain gives it, and "Forget
#    passwords" removes it;
#  - no session bus at all (the address names no socket), under the desktop
#    detection of GNOME and of KDE 4 (KWallet, whose path in QtKeychain is the
#    one with a clear-text fallback): the password is kept for the run only,
#    and no file under the home folder, the settings folder among them, holds
#    its bytes.
#   keyring.sh VAULT_PROBE
set -euo pipefail

if [ "${1:-}" = --inside ]; then
    shift
    probe=$1 password=$2
    key=join/127.0.0.2:27015
    printf 'vistral-test' | gnome-keyring-daemon --foreground --unlock --components=secrets \
        >"$HOME/daemon.log" 2>&1 &
    daemon=$!
    trap 'kill "$daemon"; wait "$daemon" || true' EXIT
    owned=
    for _ in $(seq 100); do
        if dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
            org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets |
            grep -q 'boolean true'; then
            owned=1
            break
        fi
        sleep 0.1
    done
    [ -n "$owned" ] || { echo "gnome-keyring-daemon did not take the bus name" >&2; exit 1; }

    [ "$("$probe" remember 127.0.0.2:27015 "$password")" = stored ] ||
        { echo "the keyring did not take the password" >&2; exit 1; }
    "$probe" offer 127.0.0.2:27015 "$password"
    "$probe" offer 127.0.0.3:27015
    # secret-tool writes the attributes to standard error.
    found=$(secret-tool search --all server vistral 2>&1)
    grep -qx "attribute.user = $key" <<<"$found" ||
        { echo "secret-tool finds no $key under server=vistral:" >&2; echo "$found" >&2; exit 1; }
    echo "keyring attributes of the stored password:"
    secret-tool search --all user "$key" server vistral 2>&1 | grep -E '^(label|schema|attribute)'
    [ "$(secret-tool lookup user "$key" server vistral type plaintext)" = "$password" ] ||
        { echo "secret-tool reads another secret under $key" >&2; exit 1; }

    # The keyring's own file is encrypted with the keyring's password.
    if held=$(grep -rlF -- "$password" "$HOME"); then
        echo "with a keyring: the password is in $held" >&2
        exit 1
    fi

    [ "$("$probe" forget-all)" = $'forgotten 1\nkeyring' ] ||
        { echo "forget-all did not remove one password" >&2; exit 1; }
    left=$(secret-tool search --all server vistral 2>&1)
    [ -z "$left" ] || { echo "left in the keyring after forget-all:" >&2; echo "$left" >&2; exit 1; }
    "$probe" offer 127.0.0.2:27015
    echo "keyring: stored, found after a restart and by secret-tool, forgotten"
    exit 0
fi

probe=$1
for tool in dbus-run-session dbus-send gnome-keyring-daemon secret-tool; do
    command -v "$tool" >/dev/null || { echo "keyring.sh: no $tool (scripts/install-deps)" >&2; exit 1; }
done
home=$(mktemp -d /tmp/vistral-keyring.XXXXXX)
trap 'rm -rf "$home"' EXIT
# A home of its own: the keyring, the settings and anything QtKeychain might write.
export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data \
    XDG_CACHE_HOME=$home/cache XDG_RUNTIME_DIR=$home/run
mkdir -p -m 700 "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY XDG_CURRENT_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION \
    KDE_SESSION_VERSION GNOME_DESKTOP_SESSION_ID
password='s3cret pass-7Qz'

dbus-run-session -- "$0" --inside "$probe" "$password"

for desktop in GNOME KDE; do
    rm -rf "${XDG_CONFIG_HOME:?}"/* "${XDG_DATA_HOME:?}"/*
    env DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" XDG_CURRENT_DESKTOP=$desktop \
        KDE_SESSION_VERSION=4 "$probe" run-only 127.0.0.2:27015 "$password" ||
        { echo "$desktop without a bus: not kept for the run" >&2; exit 1; }
    env DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" XDG_CURRENT_DESKTOP=$desktop \
        KDE_SESSION_VERSION=4 "$probe" offer 127.0.0.2:27015 ||
        { echo "$desktop without a bus: kept beyond the run" >&2; exit 1; }
    # The vault writes no more once a read failed; the keyring itself must refuse too.
    written=$(env DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" XDG_CURRENT_DESKTOP=$desktop \
        KDE_SESSION_VERSION=4 "$probe" write 127.0.0.2:27015 "$password")
    [ "$written" = unavailable ] ||
        { echo "$desktop without a bus: a write to the keyring went somewhere" >&2; exit 1; }
    [ -s "$XDG_CONFIG_HOME/Vistral/settings.conf" ] ||
        { echo "no settings file was written" >&2; exit 1; }
    if held=$(grep -rlF -- "$password" "$home"); then
        echo "$desktop without a bus: the password is in $held" >&2
        exit 1
    fi
    echo "no session bus ($desktop): kept for the run only, in no file"
done
