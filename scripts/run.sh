#!/usr/bin/env bash
# Builds Vandrel into build/ and starts it. Arguments go to the program (NEW starts afresh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

# Qt's xcb platform needs an X server; without one it aborts with a terse plugin error.
if [[ -z "${DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    cat >&2 <<'MSG'
run.sh: no display: DISPLAY is not set, so Vandrel has no screen to open its window on.
        Run it on a desktop session, or under a virtual X server:
            xvfb-run -a scripts/run.sh
MSG
    exit 1
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF -DVANDREL_BENCH=OFF
# The program target brings along everything it shows: its templates and its help pages.
ninja -C build vandrel
exec build/bin/vandrel "$@"
