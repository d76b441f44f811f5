#!/usr/bin/env bash
# Several subnets for the broadcast-on-every-interface tests, then a command on them.
#
#   run-subnets.sh FAKEHLDS DIR COMMAND...
#
# The script runs in network, host name and PID namespaces of its own (the host
# named localhost, which /etc/hosts names), with three
# interfaces, made in this order:
#   dead0  198.18.3.1/24  up, but its broadcast address has no route: sends to it fail
#   lan1   198.18.1.1/24  peer namespace 1 at 198.18.1.2, the limited broadcast's route
#   lan2   198.18.2.1/24  peer namespace 2 at 198.18.2.2
# Peer N runs fakehlds on DIR/peerN.cfg, stats in DIR/peerN.stats. The command
# runs with VISTRAL_LAN_DIR=DIR; its exit status is the script's.
#
# The addresses are from 198.18.0.0/15 and exist only inside namespaces the
# script made. Every process started here is stopped by its PID, and the PID
# namespace ends whatever is left.
set -euo pipefail

if [ "${VISTRAL_SUBNETS_INNER:-}" != 1 ]; then
    userns=()
    [ "$(id -u)" -eq 0 ] || userns=(--map-root-user)
    exec unshare "${userns[@]}" --net --uts --pid --mount-proc --kill-child -- \
        env VISTRAL_SUBNETS_INNER=1 bash "$0" "$@"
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
            echo "run-subnets: timed out waiting for: $*" >&2
            return 1
        fi
        sleep 0.01
    done
}

other_netns() {
    [ "$(readlink "/proc/$1/ns/net")" != "$(readlink /proc/self/ns/net)" ]
}

hostname localhost
ip link set lo up

# An interface that is up and says it broadcasts, but cannot send a broadcast.
ip link add dead0 type veth peer name dead0p
ip link set dead0p up
ip link set dead0 up
ip addr add 198.18.3.1/24 dev dead0
ip route replace unreachable 198.18.3.255 table local

for n in 1 2; do
    unshare --net -- sleep 300 &
    holder=$!
    pids+=("$holder")
    await other_netns "$holder"
    ip link add "lan$n" type veth peer name "peer$n"
    ip link set "peer$n" netns "$holder"
    ip link set "lan$n" up
    ip addr add "198.18.$n.1/24" brd + dev "lan$n"
    nsenter --net="/proc/$holder/ns/net" sh -ec "
        ip link set lo up
        ip addr add 198.18.$n.2/24 dev peer$n
        ip link set peer$n up"
    # nsenter execs fakehlds, so $! is the PID of fakehlds itself.
    nsenter --net="/proc/$holder/ns/net" "$fakehlds" --any-address \
        --stats "$dir/peer$n.stats" --stats-interval 5 --ready "$dir/peer$n.ready" \
        "$dir/peer$n.cfg" >/dev/null 2>"$dir/peer$n.err" &
    pids+=("$!")
done
# The limited broadcast 255.255.255.255 leaves by lan1 only.
ip route add 255.255.255.255/32 dev lan1
for ready in "$dir"/peer1.ready "$dir"/peer2.ready; do
    await test -s "$ready"
done

status=0
VISTRAL_LAN_DIR="$dir" "$@" || status=$?
exit "$status"
