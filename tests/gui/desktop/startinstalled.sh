#!/usr/bin/env bash
# Starts an installed Vandrel on the offscreen platform against a fresh HOME and checks that
# it gets far enough to make its data files: net.db and fcc.db from the templates beside the
# program, then the default folders (the first start then waits in the Organization window,
# so the program is stopped here; net.cfg is written only once settings are saved).
#   startinstalled.sh PROGRAM [EXPECTED_PROGRAM_DIR]
set -euo pipefail
program=$1
expected_dir=${2:-}

home=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-home.XXXXXX")
pid=
cleanup() {
    if [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    rm -rf "$home"
}
trap cleanup EXIT
# A new account: not even ~/.config exists yet.
data="$home/.config/Vandrel"

HOME=$home QT_QPA_PLATFORM=offscreen "$program" >"$home/out.log" 2>&1 &
pid=$!

for _ in $(seq 1 300); do
    if [[ -f "$data/net.db" && -f "$data/fcc.db" && -d "$data/download/ham" ]]; then
        break
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid" && status=0 || status=$?
        pid=
        echo "startinstalled: $program ended early (exit $status) before making its files:" >&2
        cat "$home/out.log" >&2
        ls -la "$data" >&2 || true
        exit 1
    fi
    sleep 0.1
done

fail=0
for f in net.db fcc.db download/ham; do
    if [[ ! -e "$data/$f" ]]; then
        echo "startinstalled: $program did not make $f" >&2
        fail=1
    fi
done
if ((fail == 0)); then
    # Nothing counts as saved settings before the Organization window saved them.
    if [[ -e "$data/net.cfg" ]]; then
        echo "startinstalled: net.cfg was written before the settings were saved" >&2
        fail=1
    fi
    # The databases are copies of the templates (SQLite files).
    for f in net.db fcc.db; do
        if [[ "$(head -c 15 "$data/$f")" != "SQLite format 3" ]]; then
            echo "startinstalled: $f is not an SQLite database" >&2
            fail=1
        fi
    done
    # The program directory is where the executable really lies, links resolved.
    if [[ -n "$expected_dir" ]]; then
        exe=$(readlink "/proc/$pid/exe")
        if [[ "$(dirname "$exe")" != "$(readlink -f "$expected_dir")" ]]; then
            echo "startinstalled: running $exe, expected it in $expected_dir" >&2
            fail=1
        fi
    fi
    # Still running (waiting for the organisation settings), and holding its data directory.
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "startinstalled: $program ended instead of asking for the settings" >&2
        fail=1
    fi
    if [[ ! -f "$data/vandrel.lock" ]]; then
        echo "startinstalled: no instance lock in $data" >&2
        fail=1
    fi
fi
if ((fail != 0)); then
    cat "$home/out.log" >&2
    exit 1
fi
echo "startinstalled: $program made net.db, fcc.db and its folders"
