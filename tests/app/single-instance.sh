#!/usr/bin/env bash
# A second start of the program, while one runs, ends at once with no window,
# whatever runtime folder (XDG_RUNTIME_DIR) either start was given.
#   single-instance.sh VISTRAL
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# The lock folders are made private, so no other run's instance takes part.
if [ "${SINGLE_INSTANCE_PRIVATE:-}" != 1 ]; then
    SINGLE_INSTANCE_PRIVATE=1 exec "$here/../../scripts/private-instance-lock" "$0" "$@"
fi
vistral=$1
sandbox=$(mktemp -d /tmp/vistral-single.XXXXXX)
mkdir -p "$sandbox/config/Vistral" "$sandbox/one" "$sandbox/other"
# A sweep that stays on loopback, whatever the defaults.
printf '[settings]\nip1=127\nip2=0\nsubT=0\ncompT=1\n' > "$sandbox/config/Vistral/settings.conf"
export XDG_CONFIG_HOME=$sandbox/config QT_QPA_PLATFORM=offscreen
first=
cleanup() {
    if [ -n "$first" ]; then kill "$first" 2>/dev/null || true; wait "$first" 2>/dev/null || true; fi
    rm -rf "$sandbox"
}
trap cleanup EXIT

# The env arguments that set XDG_RUNTIME_DIR to $1, or unset it for "-".
runtime() {
    if [ "$1" = - ]; then runtimeArgs=(-u XDG_RUNTIME_DIR); else runtimeArgs=("XDG_RUNTIME_DIR=$1"); fi
}

failed=0
for pair in "-:-" "-:$sandbox/one" "$sandbox/one:-" "$sandbox/one:$sandbox/one" \
            "$sandbox/one:$sandbox/other"; do
    firstDir=${pair%%:*} secondDir=${pair#*:}
    work=$(mktemp -d "$sandbox/work.XXXXXX")
    cd "$work"
    runtime "$firstDir"
    env "${runtimeArgs[@]}" "$vistral" & first=$!  # env becomes the program: $! is its id
    # The first instance holds the lock once its watch list exists.
    for _ in $(seq 100); do [ -e servers.scn ] && break; sleep 0.05; done
    if [ ! -e servers.scn ]; then
        echo "first $firstDir, second $secondDir: the first instance did not start"; exit 1
    fi
    status=0
    runtime "$secondDir"
    env "${runtimeArgs[@]}" timeout 10 "$vistral" || status=$?
    if ! kill -0 "$first" 2>/dev/null; then
        echo "first $firstDir, second $secondDir: the first instance is gone"; failed=1
    elif [ "$status" -ne 0 ]; then
        echo "first $firstDir, second $secondDir: second start ran (status $status)"; failed=1
    else
        echo "first $firstDir, second $secondDir: second start ended at once, first still runs"
    fi
    kill "$first" 2>/dev/null || true
    wait "$first" 2>/dev/null || true
    first=
done
exit "$failed"
