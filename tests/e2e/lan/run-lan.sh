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
. "$(dirname "$0")/peers.sh"
to_run=("$@")

hostname "${VISTRAL_LAN_HOSTNAME:-localhost}"
ip link set lo up
ip link add lan0 type bridge
ip link set lan0 up
ip addr add 10.250.0.1/24 dev lan0  # in this script's own netns
# The limited broadcast 255.255.255.255 leaves by this route; there is no other.
ip route add 255.255.255.255/32 dev lan0

for n in 1 2; do
    new_peer
    ip link add "veth$n" type veth peer name "peer$n"
    ip link set "peer$n" netns "$holder"
    ip link set "veth$n" master lan0
    ip link set "veth$n" up
    start_peer "$n" "10.250.0.$((n + 1))/24"
done
ready=("$dir"/peer1.ready "$dir"/peer2.ready)
if [ -f "$dir/local.cfg" ]; then
    "$fakehlds" --stats "$dir/local.stats" --stats-interval 5 --ready "$dir/local.ready" \
        "$dir/local.cfg" >/dev/null 2>"$dir/local.err" &
    pids+=("$!")
    ready+=("$dir/local.ready")
fi
run_command "${ready[@]}"
