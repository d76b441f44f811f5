#!/usr/bin/env bash
# Runs the window tests that need a name server that never answers: 127.53.0.54
# takes every query and answers none; fakehlds serves 127.53.2.1:27015.
#   silent-name-server.sh APP_TESTS FAKEHLDS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cfg=$(mktemp /tmp/vistral-fake.XXXXXX)
trap 'rm -f "$cfg"' EXIT
printf 'server 127.53.2.1 source\nname Alpha\nmap cs_italy\n' > "$cfg"
VISTRAL_SILENT_NAME_SERVER=1 QT_QPA_PLATFORM=offscreen \
    "$here/../support/with-name-server.sh" silent 127.53.0.54 0.0.0.0 "$2" "$cfg" \
    "$1" --gtest_filter='SilentNameServer.*'
