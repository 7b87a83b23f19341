#!/usr/bin/env bash
# Builds the Debian package, checks its name, dependencies and contents, installs it with
# apt-get on this machine, starts the installed `vandrel` on the offscreen platform against a
# temporary HOME (it must make net.db, fcc.db and its folders), and removes the package again.
# Needs root (or sudo), as it installs a package; CI runs it as root.
#   VANDREL_PACKAGE_BUILD=DIR   build directory (default build-package/, configured for a release
#                               build when new; an existing one, such as the optimised test
#                               suite's, is used as it is configured)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VANDREL_PACKAGE_BUILD:-build-package}
sudo=()
if ((EUID != 0)); then
    if command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        sudo=(sudo)
    else
        echo "test-package: installing a package needs root; run this script as root" >&2
        exit 1
    fi
fi

echo "=== package: build"
if [[ ! -f "$build/CMakeCache.txt" ]]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF \
        -DVANDREL_BENCH=OFF -DVANDREL_SANITIZE=OFF >/dev/null
fi
if grep -q '^VANDREL_SANITIZE:BOOL=ON' "$build/CMakeCache.txt"; then
    echo "test-package: $build is a sanitizer build; a package needs an ordinary one" >&2
    exit 1
fi
ninja -C "$build" >/dev/null
rm -f "$build"/vandrel_*.deb
(cd "$build" && cpack -G DEB >/dev/null)

version=$(sed -n 's/^project(Vandrel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb="$build/vandrel_${version}_${arch}.deb"
if [[ ! -f "$deb" ]]; then
    echo "test-package: expected $deb; found:" "$build"/*.deb >&2
    exit 1
fi
echo "=== package: $deb"

fail=0
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Each package once: a name listed by hand and again by dpkg-shlibdeps is a duplicate.
twice=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//' | sort | uniq -d)
if [[ -n "$twice" ]]; then
    echo "test-package: Depends names more than once:" $twice >&2
    fail=1
fi
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6printsupport6 libsqlite3-0 \
    libzip4 libssl3 fonts-liberation2; do
    if ! grep -Eq "(^|, )$p( |,|$)" <<<"$depends"; then
        echo "test-package: the package does not depend on $p" >&2
        fail=1
    fi
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/lib/vandrel/vandrel ./usr/lib/vandrel/net.db1 ./usr/lib/vandrel/fcc.db1 \
    ./usr/lib/vandrel/help/index.html ./usr/share/applications/vandrel.desktop \
    ./usr/share/icons/hicolor/scalable/apps/vandrel.svg "./usr/bin/vandrel -> ../lib/vandrel/vandrel" \
    ./usr/share/man/man1/vandrel.1.gz ./usr/share/doc/vandrel/copyright \
    ./usr/share/doc/vandrel/changelog.gz; do
    if ! grep -Fq -- " $f" <<<"$contents"; then
        echo "test-package: the package lacks $f" >&2
        fail=1
    fi
done
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate packaging/vandrel.desktop || fail=1
fi
# The program finds its templates through its own path; a search path for libraries would
# only let a library planted beside it be loaded.
unpacked="$build/deb-contents"
rm -rf "$unpacked"
dpkg-deb -x "$deb" "$unpacked"
if readelf -d "$unpacked/usr/lib/vandrel/vandrel" | grep -Eq '\((RUNPATH|RPATH)\)'; then
    echo "test-package: the installed program carries a library search path:" >&2
    readelf -d "$unpacked/usr/lib/vandrel/vandrel" | grep -E '\((RUNPATH|RPATH)\)' >&2
    fail=1
fi
rm -rf "$unpacked"
# Debian policy, as lintian checks it: no error and no warning.
echo "=== package: lintian"
if ! lintian --fail-on error,warning "$deb"; then
    echo "test-package: lintian found errors or warnings" >&2
    fail=1
fi
((fail == 0)) || exit 1

if dpkg-query -W -f='${Status}' vandrel 2>/dev/null | grep -q "install ok installed"; then
    echo "test-package: vandrel is already installed on this machine; not touching it" >&2
    exit 1
fi

apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o DPkg::Lock::Timeout=600)
removed=0
remove() {
    if ((removed == 0)); then
        removed=1
        "${apt[@]}" purge vandrel >/dev/null || true
    fi
}
trap remove EXIT

echo "=== package: install"
"${apt[@]}" install "./$deb" </dev/null >"$build/apt.log" 2>&1 || {
    cat "$build/apt.log" >&2
    exit 1
}
installed=$(command -v vandrel || true)
if [[ "$installed" != /usr/bin/vandrel ]]; then
    echo "test-package: vandrel is not on PATH as /usr/bin/vandrel (found '$installed')" >&2
    exit 1
fi

echo "=== package: start the installed program"
bash tests/gui/desktop/startinstalled.sh vandrel /usr/lib/vandrel

echo "=== package: remove"
remove
if [[ -e /usr/bin/vandrel || -e /usr/lib/vandrel/vandrel ]]; then
    echo "test-package: files left behind after removing the package" >&2
    exit 1
fi
echo "test-package: ok"
