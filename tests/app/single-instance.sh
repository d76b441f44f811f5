#!/usr/bin/env bash
# A second start of the program, while one runs, ends at once with no window.
#   single-instance.sh VISTRAL
set -euo pipefail
vistral=$1
sandbox=$(mktemp -d /tmp/vistral-single.XXXXXX)
mkdir -p "$sandbox/config/Vistral" "$sandbox/work"
# A sweep that stays on loopback, whatever the defaults.
printf '[settings]\nip1=127\nip2=0\nsubT=0\ncompT=1\n' > "$sandbox/config/Vistral/settings.conf"
export XDG_CONFIG_HOME=$sandbox/config XDG_RUNTIME_DIR=$sandbox QT_QPA_PLATFORM=offscreen
cd "$sandbox/work"
"$vistral" & first=$!
cleanup() { kill "$first" 2>/dev/null || true; wait "$first" 2>/dev/null || true; rm -rf "$sandbox"; }
trap cleanup EXIT
# The first instance holds the lock once its watch list exists.
for _ in $(seq 100); do [ -e servers.scn ] && break; sleep 0.05; done
[ -e servers.scn ] || { echo "the first instance did not start"; exit 1; }
timeout 10 "$vistral"; status=$?
kill -0 "$first" || { echo "the first instance is gone"; exit 1; }
[ "$status" -eq 0 ] || { echo "second start: status $status"; exit 1; }
echo "second start ended at once, first still runs"
