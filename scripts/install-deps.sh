#!/usr/bin/env bash
# Installs everything that building, running and testing Vandrel needs on Debian 12.
# Re-runs are quick: when every package is already installed, apt is not touched.
set -euo pipefail

packages=(
    # build
    g++ pkg-config cmake ninja-build qt6-base-dev libsqlite3-dev libzip-dev sqlite3
    # the club's shared net database: libpq to reach PostgreSQL, and the server the tests start
    # a private copy of
    libpq-dev postgresql
    # a shared-database test cuts the way to its server without a word, as a pulled cable does
    nftables
    # run: libqt6gui6 carries the xcb and offscreen platform plugins; a font so text shows, and
    # Liberation Sans, which fontconfig gives for the Arial of the reports and the clock
    libqt6gui6 fontconfig fonts-dejavu-core fonts-liberation2
    # the charts of the Statistics window; Qt Charts' CMake files ask for Qt OpenGL's
    qt6-charts-dev libqt6opengl6-dev
    # windows without a screen, and screenshots of them
    xvfb xauth imagemagick
    # the screen-reader test: a private session bus, the accessibility bus and its registry,
    # a window manager, and Debian's Python with the AT-SPI bindings that read the bus
    dbus-daemon libglib2.0-bin at-spi2-core openbox x11-utils python3-gi gir1.2-atspi-2.0
    # fuzzers and sanitizer runtimes for clang
    clang libclang-rt-14-dev
    # the test script's format check and static analysis
    clang-format-14 clang-tidy-14
    # printing tests: a private CUPS server with the generic PDF queue, and PDF text reading
    cups cups-bsd cups-filters poppler-utils
    # printing: libcups headers, to ask whether a printer accepts jobs
    libcups2-dev
    # download tests: a throw-away CA and a local HTTPS server
    openssl ca-certificates python3
    # download and extraction tests and benchmark compare with these
    curl unzip
    # the Debian package: its library dependencies, checks of its desktop entry and of Debian
    # policy
    dpkg-dev desktop-file-utils lintian
)

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
        missing+=("$p")
    fi
done

if ((${#missing[@]} == 0)); then
    echo "install-deps: all ${#packages[@]} packages present"
    exit 0
fi

sudo=()
if ((EUID != 0)); then
    if command -v sudo >/dev/null; then
        sudo=(sudo)
    else
        echo "install-deps: missing packages: ${missing[*]}" >&2
        echo "install-deps: run this script as root, or install them with apt-get" >&2
        exit 1
    fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# apt's chatter goes to a log that is shown only when something fails.
log=$(mktemp "${TMPDIR:-/tmp}/vandrel-apt.XXXXXX")
trap 'rm -f "$log"' EXIT
# Another apt run (an unattended upgrade, say) may hold the lock for a while: wait for it.
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
if ! { "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; } \
    </dev/null >"$log" 2>&1; then
    cat "$log" >&2
    echo "install-deps: apt-get failed" >&2
    exit 1
fi
echo "install-deps: done"
