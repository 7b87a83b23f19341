#!/usr/bin/env bash
# Checks that building the program target alone (`ninja vandrel`, as scripts/run.sh does)
# brings along what the program opens at run time beside it: the template databases and the
# help pages. Reads the build graph; builds nothing.
#   programdeps.sh NINJA BUILD_DIR
set -euo pipefail
ninja=$1
build=$2

inputs=$("$ninja" -C "$build" -t inputs vandrel)
fail=0
# The targets that make them: schema/ makes the templates, help/ copies the pages.
for t in schema/vandrel_templates help/vandrel_help; do
    if ! grep -qxF "$t" <<<"$inputs"; then
        echo "programdeps: building vandrel does not build ${t#*/}" >&2
        fail=1
    fi
done
((fail == 0)) && echo "programdeps: ok"
