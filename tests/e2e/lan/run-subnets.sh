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
#          198.18.1.9/24  a second address in the same subnet
#          198.18.4.1/24  a second subnet on the same link (lan1 is a bridge):
#                         peer namespace 4 at 198.18.4.2, with no route to 198.18.1.0/24
#   lan2   198.18.2.1/24  peer namespace 2 at 198.18.2.2
# Peer N runs fakehlds on DIR/peerN.cfg, stats in DIR/peerN.stats. The command
# runs with VISTRAL_LAN_DIR=DIR; its exit status is the script's.
#
# The addresses are from 198.18.0.0/15 and exist only inside namespaces the
# script made. Every process started here is stopped by its PID, and the PID
# namespace ends whatever is left.
set -euo pipefail
. "$(dirname "$0")/peers.sh"
to_run=("$@")

hostname localhost
ip link set lo up

# An interface that is up and says it broadcasts, but cannot send a broadcast.
ip link add dead0 type veth peer name dead0p
ip link set dead0p up
ip link set dead0 up
ip addr add 198.18.3.1/24 dev dead0
ip route replace unreachable 198.18.3.255 table local

ip link add lan1 type bridge
ip link set lan1 up
ip addr add 198.18.1.1/24 brd + dev lan1
ip addr add 198.18.1.9/24 brd + dev lan1
ip addr add 198.18.4.1/24 brd + dev lan1
for n in 1 4; do
    new_peer
    ip link add "port$n" type veth peer name "peer$n"
    ip link set "peer$n" netns "$holder"
    ip link set "port$n" master lan1
    ip link set "port$n" up
    start_peer "$n" "198.18.$n.2/24"
done

new_peer
ip link add lan2 type veth peer name peer2
ip link set peer2 netns "$holder"
ip link set lan2 up
ip addr add 198.18.2.1/24 brd + dev lan2
start_peer 2 198.18.2.2/24

# The limited broadcast 255.255.255.255 leaves by lan1 only.
ip route add 255.255.255.255/32 dev lan1
run_command "$dir"/peer1.ready "$dir"/peer2.ready "$dir"/peer4.ready
