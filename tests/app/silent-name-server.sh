#!/usr/bin/env bash
# Runs the window tests that need a name server that never answers: in a mount
# namespace of its own, /etc/resolv.conf names 127.53.0.54, where a socket takes
# queries and answers none; fakehlds serves 127.53.2.1:27015.
#   silent-name-server.sh APP_TESTS FAKEHLDS
set -euo pipefail
if [ "${VISTRAL_PRIVATE_RESOLV:-}" != 1 ]; then
    exec unshare --mount --propagation private -- env VISTRAL_PRIVATE_RESOLV=1 "$0" "$@"
fi
app_tests=$1
fakehlds=$2
dir=$(mktemp -d /tmp/vistral-dns.XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    rm -rf "$dir"
}
trap cleanup EXIT
printf 'nameserver 127.53.0.54\n' > "$dir/resolv.conf"
mount --bind "$dir/resolv.conf" /etc/resolv.conf
python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.53.0.54", 53))
open(sys.argv[1], "w").write("ready")
s.settimeout(1.0)
end = time.monotonic() + 300
while time.monotonic() < end:
    try:
        s.recv(512)  # read and never answered
    except socket.timeout:
        pass
' "$dir/dns-ready" & pids+=($!)
printf 'server 127.53.2.1 source\nname Alpha\nmap cs_italy\n' > "$dir/fake.cfg"
"$fakehlds" --ready "$dir/fake-ready" "$dir/fake.cfg" & pids+=($!)
for _ in $(seq 100); do
    [ -s "$dir/dns-ready" ] && [ -s "$dir/fake-ready" ] && break
    sleep 0.1
done
[ -s "$dir/dns-ready" ] || { echo "the silent name server did not start"; exit 1; }
[ -s "$dir/fake-ready" ] || { echo "fakehlds did not start"; exit 1; }
VISTRAL_SILENT_NAME_SERVER=1 QT_QPA_PLATFORM=offscreen \
    "$app_tests" --gtest_filter='SilentNameServer.*'
