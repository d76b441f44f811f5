#!/usr/bin/env bash
# vistral-query scan --monitor waits for a name server that answers slowly: in a
# mount namespace of its own, /etc/resolv.conf names 127.53.4.53, which answers
# every A question after 1.5 s with 127.53.4.1, where fakehlds serves.
#   slow-name-server.sh VISTRAL_QUERY FAKEHLDS
set -euo pipefail
if [ "${VISTRAL_PRIVATE_RESOLV:-}" != 1 ]; then
    exec unshare --mount --propagation private -- env VISTRAL_PRIVATE_RESOLV=1 "$0" "$@"
fi
query=$1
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
printf 'nameserver 127.53.4.53\noptions timeout:5 attempts:1\n' > "$dir/resolv.conf"
mount --bind "$dir/resolv.conf" /etc/resolv.conf
python3 -c '
import socket, struct, sys, time
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.53.4.53", 53))
open(sys.argv[1], "w").write("ready")
s.settimeout(1.0)
end = time.monotonic() + 60
while time.monotonic() < end:
    try:
        query, peer = s.recvfrom(512)
    except socket.timeout:
        continue
    if len(query) < 12:
        continue
    qid, flags, qd = struct.unpack(">HHH", query[:6])
    end_q = query.index(b"\0", 12) + 5  # the name, then type and class
    qtype = struct.unpack(">H", query[end_q - 4:end_q - 2])[0]
    question = query[12:end_q]
    answers = b""
    if qtype == 1:
        answers = b"\xc0\x0c" + struct.pack(">HHIH", 1, 1, 60, 4) + socket.inet_aton("127.53.4.1")
    header = struct.pack(">HHHHHH", qid, 0x8180, 1, 1 if answers else 0, 0, 0)
    time.sleep(1.5)
    s.sendto(header + question + answers, peer)
' "$dir/dns-ready" & pids+=($!)
printf 'server 127.53.4.1 source\nname Slowly Named\nmap cs_italy\n' > "$dir/fake.cfg"
"$fakehlds" --ready "$dir/fake-ready" "$dir/fake.cfg" & pids+=($!)
for _ in $(seq 100); do
    [ -s "$dir/dns-ready" ] && [ -s "$dir/fake-ready" ] && break
    sleep 0.1
done
[ -s "$dir/dns-ready" ] || { echo "the name server did not start"; exit 1; }
[ -s "$dir/fake-ready" ] || { echo "fakehlds did not start"; exit 1; }
printf 'slow.lan:27015\n' > "$dir/watch.scn"
out=$("$query" scan --monitor "$dir/watch.scn" --wait 1000)
echo "$out"
case $out in
    *'"address":"127.53.4.1:27015"'*'"name":"Slowly Named"'*) echo "ok: the slowly named server was queried" ;;
    *) echo "FAIL: no row for slow.lan, whose name took 1.5 s to resolve"; exit 1 ;;
esac
