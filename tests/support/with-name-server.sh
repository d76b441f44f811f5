#!/usr/bin/env bash
# Runs a command beside a name server of its own and one fake game server: in a
# mount namespace of its own, /etc/resolv.conf names NS_ADDR, where a socket
# either takes every query and answers none (silent) or answers every A
# question after 1.5 s with ANSWER_ADDR (slow); fakehlds serves FAKE_CFG.
#   with-name-server.sh silent|slow NS_ADDR ANSWER_ADDR FAKEHLDS FAKE_CFG COMMAND...
set -euo pipefail
if [ "${VISTRAL_PRIVATE_RESOLV:-}" != 1 ]; then
    exec unshare --mount --propagation private -- env VISTRAL_PRIVATE_RESOLV=1 "$0" "$@"
fi
mode=$1 ns=$2 answer=$3 fakehlds=$4 fake_cfg=$5
shift 5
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
printf 'nameserver %s\noptions timeout:5 attempts:1\n' "$ns" > "$dir/resolv.conf"
mount --bind "$dir/resolv.conf" /etc/resolv.conf
python3 -c '
import socket, struct, sys, time
ready, ns, mode, answer = sys.argv[1:5]
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind((ns, 53))
open(ready, "w").write("ready")
s.settimeout(1.0)
end = time.monotonic() + 300
while time.monotonic() < end:
    try:
        query, peer = s.recvfrom(512)
    except socket.timeout:
        continue
    if mode == "silent" or len(query) < 17 or b"\0" not in query[12:]:
        continue  # read and never answered
    end_q = query.index(b"\0", 12) + 5  # the name, then type and class
    qtype = struct.unpack(">H", query[end_q - 4:end_q - 2])[0]
    records = b""
    if qtype == 1:
        records = b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 4) + socket.inet_aton(answer)
    header = struct.pack(">HHHHHH", struct.unpack(">H", query[:2])[0], 0x8180, 1,
                         1 if records else 0, 0, 0)
    time.sleep(1.5)
    s.sendto(header + query[12:end_q] + records, peer)
' "$dir/dns-ready" "$ns" "$mode" "$answer" & pids+=($!)
"$fakehlds" --ready "$dir/fake-ready" "$fake_cfg" & pids+=($!)
for _ in $(seq 100); do
    [ -s "$dir/dns-ready" ] && [ -s "$dir/fake-ready" ] && break
    sleep 0.1
done
[ -s "$dir/dns-ready" ] || { echo "the name server did not start"; exit 1; }
[ -s "$dir/fake-ready" ] || { echo "fakehlds did not start"; exit 1; }
"$@"
