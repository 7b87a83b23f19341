#!/usr/bin/env bash
# Installs a build into a temporary prefix with `cmake --install` and checks the layout: the
# program, its templates and its help pages together in lib/vandrel, the bin/vandrel link, the
# desktop entry and the icon; then starts the program through the link and through a link to
# the link, and checks that it finds its templates both ways.
#   installlayout.sh BUILD_DIR STARTINSTALLED_SCRIPT
set -euo pipefail
build=$1
start=$2

prefix=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-prefix.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail=0
for f in lib/vandrel/vandrel lib/vandrel/net.db1 lib/vandrel/fcc.db1 lib/vandrel/help/index.html \
    share/applications/vandrel.desktop share/icons/hicolor/scalable/apps/vandrel.svg; do
    if [[ ! -f "$prefix/$f" ]]; then
        echo "installlayout: $f is missing" >&2
        fail=1
    fi
done
if [[ ! -L "$prefix/bin/vandrel" ]]; then
    echo "installlayout: bin/vandrel is not a link" >&2
    fail=1
elif [[ "$(readlink "$prefix/bin/vandrel")" != ../lib/vandrel/vandrel ]]; then
    # Relative, so the tree can be moved or packaged.
    echo "installlayout: bin/vandrel points at $(readlink "$prefix/bin/vandrel")" >&2
    fail=1
fi
((fail == 0)) || exit 1

"$start" "$prefix/bin/vandrel" "$prefix/lib/vandrel"
mkdir "$prefix/elsewhere"
ln -s "$prefix/bin/vandrel" "$prefix/elsewhere/netlog"
"$start" "$prefix/elsewhere/netlog" "$prefix/lib/vandrel"
# Moved as a whole, the tree still works.
mv "$prefix/bin" "$prefix/lib" "$prefix/elsewhere/"
"$start" "$prefix/elsewhere/bin/vandrel" "$prefix/elsewhere/lib/vandrel"
echo "installlayout: ok"
