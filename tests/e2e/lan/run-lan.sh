#!/usr/bin/env bash
# A small LAN for the broadcast tests, then a command on it.
#
#   run-lan.sh FAKEHLDS DIR COMMAND...
#
# The script runs in network, host name and PID namespaces of its own. Its
# namespace is joined by a bridge to two peer namespaces (holder processes made
# here with unshare); peer N runs fakehlds on DIR/peerN.cfg, stats in
# DIR/peerN.stats. DIR/local.cfg, when present, runs beside the command on
# loopback (stats in DIR/local.stats). The command runs with VISTRAL_LAN_DIR=DIR
# and the host name VISTRAL_LAN_HOSTNAME (default localhost, which /etc/hosts
# names); its exit status is the script's.
#
# The private addresses 10.250.0.0/24 exist only on this bridge (netns only), inside the
# namespaces the script made; nothing is routed anywhere else. Every process
# started here is stopped by its PID, and the PID namespace ends whatever is left.
set -euo pipefail

if [ "${VISTRAL_LAN_INNER:-}" != 1 ]; then
    userns=()
    [ "$(id -u)" -eq 0 ] || userns=(--map-root-user)
    exec unshare "${userns[@]}" --net --uts --pid --mount-proc --kill-child -- \
        env VISTRAL_LAN_INNER=1 bash "$0" "$@"
fi

fakehlds=$1
dir=$2
shift 2

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Polls a condition for at most 5 s.
await() {
    local tries=0
    until "$@"; do
        tries=$((tries + 1))
        if [ "$tries" -ge 500 ]; then
            echo "run-lan: timed out waiting for: $*" >&2
            return 1
        fi
        sleep 0.01
    done
}

other_netns() {
    [ "$(readlink "/proc/$1/ns/net")" != "$(readlink /proc/self/ns/net)" ]
}

hostname "${VISTRAL_LAN_HOSTNAME:-localhost}"
ip link set lo up
ip link add lan0 type bridge
ip link set lan0 up
ip addr add 10.250.0.1/24 dev lan0  # in this script's own netns
# The limited broadcast 255.255.255.255 leaves by this route; there is no other.
ip route add 255.255.255.255/32 dev lan0

for n in 1 2; do
    unshare --net -- sleep 300 &
    holder=$!
    pids+=("$holder")
    await other_netns "$holder"
    ip link add "veth$n" type veth peer name "peer$n"
    ip link set "peer$n" netns "$holder"
    ip link set "veth$n" master lan0
    ip link set "veth$n" up
    nsenter --net="/proc/$holder/ns/net" sh -ec "
        ip link set lo up
        ip addr add 10.250.0.$((n + 1))/24 dev peer$n
        ip link set peer$n up"
    # nsenter execs fakehlds, so $! is the PID of fakehlds itself.
    nsenter --net="/proc/$holder/ns/net" "$fakehlds" --any-address \
        --stats "$dir/peer$n.stats" --stats-interval 5 --ready "$dir/peer$n.ready" \
        "$dir/peer$n.cfg" >/dev/null 2>"$dir/peer$n.err" &
    pids+=("$!")
done
if [ -f "$dir/local.cfg" ]; then
    "$fakehlds" --stats "$dir/local.stats" --stats-interval 5 --ready "$dir/local.ready" \
        "$dir/local.cfg" >/dev/null 2>"$dir/local.err" &
    pids+=("$!")
fi
for ready in "$dir"/peer1.ready "$dir"/peer2.ready; do
    await test -s "$ready"
done
[ ! -f "$dir/local.cfg" ] || await test -s "$dir/local.ready"

status=0
VISTRAL_LAN_DIR="$dir" "$@" || status=$?
exit "$status"
