#!/usr/bin/env bash
# vistral-query scan --monitor waits for a name server that answers slowly:
# 127.53.4.53 answers every A question after 1.5 s with 127.53.4.1, where
# fakehlds serves.
#   slow-name-server.sh VISTRAL_QUERY FAKEHLDS
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$(mktemp -d /tmp/vistral-slow.XXXXXX)
trap 'rm -rf "$dir"' EXIT
printf 'server 127.53.4.1 source\nname Slowly Named\nmap cs_italy\n' > "$dir/fake.cfg"
printf 'slow.lan:27015\n' > "$dir/watch.scn"
out=$("$here/../support/with-name-server.sh" slow 127.53.4.53 127.53.4.1 "$2" "$dir/fake.cfg" \
    "$1" scan --monitor "$dir/watch.scn" --wait 1000)
echo "$out"
case $out in
    *'"address":"127.53.4.1:27015"'*'"name":"Slowly Named"'*) echo "ok: the slowly named server was queried" ;;
    *) echo "FAIL: no row for slow.lan, whose name took 1.5 s to resolve"; exit 1 ;;
esac
