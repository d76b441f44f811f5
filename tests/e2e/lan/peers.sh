# What run-lan.sh and run-subnets.sh share, sourced first by each with their
# arguments FAKEHLDS DIR COMMAND...: the script runs again in network, host
# name and PID namespaces of its own; every process it starts is stopped by
# its PID (and the PID namespace ends whatever is left); peer namespaces are
# holder processes made with unshare, each running fakehlds; at the end the
# command runs with VISTRAL_LAN_DIR=DIR and its exit status is the script's.

if [ "${VISTRAL_PEERS_INNER:-}" != 1 ]; then
    userns=()
    [ "$(id -u)" -eq 0 ] || userns=(--map-root-user)
    exec unshare "${userns[@]}" --net --uts --pid --mount-proc --kill-child -- \
        env VISTRAL_PEERS_INNER=1 bash "$0" "$@"
fi
unset VISTRAL_PEERS_INNER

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
            echo "$(basename "$0" .sh): timed out waiting for: $*" >&2
            return 1
        fi
        sleep 0.01
    done
}

other_netns() {
    [ "$(readlink "/proc/$1/ns/net")" != "$(readlink /proc/self/ns/net)" ]
}

# A peer namespace: its holder process's PID in $holder.
new_peer() {
    unshare --net -- sleep 300 &
    holder=$!
    pids+=("$holder")
    await other_netns "$holder"
}

# Peer N's address (its interface peerN) and fakehlds on DIR/peerN.cfg, stats in
# DIR/peerN.stats.
start_peer() {
    local n=$1 address=$2
    nsenter --net="/proc/$holder/ns/net" sh -ec "
        ip link set lo up
        ip addr add $address dev peer$n
        ip link set peer$n up"
    # nsenter execs fakehlds, so $! is the PID of fakehlds itself.
    nsenter --net="/proc/$holder/ns/net" "$fakehlds" --any-address \
        --stats "$dir/peer$n.stats" --stats-interval 5 --ready "$dir/peer$n.ready" \
        "$dir/peer$n.cfg" >/dev/null 2>"$dir/peer$n.err" &
    pids+=("$!")
}

# Waits for the ready files given, then runs the command the script was given
# (to_run).
run_command() {
    local ready
    for ready in "$@"; do
        await test -s "$ready"
    done
    local status=0
    VISTRAL_LAN_DIR="$dir" "${to_run[@]}" || status=$?
    exit "$status"
}
