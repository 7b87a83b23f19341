#!/usr/bin/env bash
# Starts the real program on the xcb platform under Xvfb, with a private D-Bus session bus and
# its own accessibility bus and registry (what a screen reader listens to), and has
# atspiwalk.py drive it and check what the bus says.
#   atspibus.sh BINDIR [--dump]
set -euo pipefail
bindir=$1
shift
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-atspi.XXXXXX")
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap cleanup EXIT

# A display of its own: Xvfb picks a free number and writes it.
Xvfb -displayfd 3 -screen 0 1366x768x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    [[ -s "$work/display" ]] && break
    sleep 0.05
done
[[ -s "$work/display" ]] || { echo "atspibus: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

# Nothing of the desktop session leaks in: a bus, a runtime folder and a home of our own.
export XDG_RUNTIME_DIR="$work/run" HOME="$work/home"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset AT_SPI_BUS_ADDRESS
dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=4 \
    4>"$work/dbus.pid" >"$work/dbus.address"
pids+=("$(cat "$work/dbus.pid")")
DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/dbus.address")
export DBUS_SESSION_BUS_ADDRESS
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
        --method org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
    sleep 0.05
done
# What a screen reader says when it starts: applications then put themselves on the bus.
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status ScreenReaderEnabled '<true>' \
    >/dev/null

# A window manager, as on a desktop: it hands the keyboard to the window that comes up.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.05
done

# Debian's own Python, which has the GObject bindings.
/usr/bin/python3 "$here/atspiwalk.py" "$bindir" "$HOME" "$@"
