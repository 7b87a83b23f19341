#!/usr/bin/env bash
# Builds everything and runs every test twice: in an optimised build (build-test/), then in a
# build with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), which finds the
# memory and undefined-behaviour faults that a passing test can hide. The tests of the code that
# runs helper threads (the roster read-ahead, the licence import, the downloads, the net-data
# merge) run a third time with ThreadSanitizer (build-tsan/). Before that, every source
# file must be formatted as .clang-format says; the optimised build treats warnings as errors,
# and clang-tidy (.clang-tidy) reads the program's sources over its compile database.
#
#   VANDREL_TEST_SANITIZE=0   skip the sanitizer builds (a quicker local run)
#   VANDREL_TEST_JOBS=N       tests run at once (default: the number of cores)
#   VANDREL_TEST_REGEX=RE     run only the tests whose names match RE
#   VANDREL_TEST_BUDGET=S     seconds the whole run may take (default 5400, CI's limit; 0: none)
#   VANDREL_TEST_PACKAGE=0    skip building, installing and starting the Debian package
#   VANDREL_TEST_TIDY=0       skip clang-tidy
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=${VANDREL_TEST_SANITIZE:-1}
jobs=${VANDREL_TEST_JOBS:-$(nproc)}
regex=${VANDREL_TEST_REGEX:-}
budget=${VANDREL_TEST_BUDGET:-5400}

export QT_QPA_PLATFORM=offscreen
# Every finding fails the test that caused it, leaks included. Leaks inside system libraries
# that we cannot fix go into lsan.supp, never ours.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/scripts/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# A race report fails its test (ThreadSanitizer's exit code); tsan.supp holds only reports
# inside Qt itself, which is not built with ThreadSanitizer. Tests start helper programs
# (openssl, the local servers) from a process that has threads: the child only runs exec.
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$PWD/scripts/tsan.supp:second_deadlock_stack=1:die_after_fork=0}

log_dir=$(mktemp -d "${TMPDIR:-/tmp}/vandrel-test.XXXXXX")
trap 'rm -rf "$log_dir"' EXIT

timings=()
summaries=()
failed=0

stamp() { date +%s; }

# run_suite NAME BUILD_DIR CMAKE_ARGS...: configure, build, run ctest; record times and result.
# With suite_targets set, only those targets are built and only the tests of that name run.
suite_targets=()
run_suite() {
    local name=$1 dir=$2
    shift 2
    local t0 t1 t2 status=0
    echo "=== $name: configure and build in $dir"
    t0=$(stamp)
    cmake -S . -B "$dir" -G Ninja "$@"
    ninja -C "$dir" "${suite_targets[@]}"
    t1=$(stamp)
    echo "=== $name: tests"
    local args=(--test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs")
    if ((${#suite_targets[@]} > 0)); then
        args+=(-R "^($(IFS='|'; echo "${suite_targets[*]}"))\$")
    elif [[ -n "$regex" ]]; then
        args+=(-R "$regex")
    fi
    ctest "${args[@]}" 2>&1 | tee "$log_dir/$name.log" || status=$?
    t2=$(stamp)
    timings+=("$name: build $((t1 - t0)) s, tests $((t2 - t1)) s")
    summaries+=("$(grep -E '^[0-9]+% tests passed' "$log_dir/$name.log" || echo "$name: ctest gave no summary (exit $status)")")
    if ((status != 0)); then
        echo "=== $name: tests FAILED (ctest exit $status)"
        failed=1
    fi
}

t_start=$(stamp)
bash scripts/install-deps.sh
timings+=("dependencies: $(($(stamp) - t_start)) s")

# Formatting is checked first: it takes seconds, and a wrongly formatted file fails the run
# whatever the tests say.
echo "=== format"
mapfile -t sources < <(find src tests bench fuzz -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
if clang-format-14 --dry-run --Werror "${sources[@]}"; then
    summaries+=("format: ${#sources[@]} files formatted")
else
    echo "=== format: FAILED (clang-format-14 -i the files named above)"
    summaries+=("format: FAILED")
    failed=1
fi

if [[ ! -d ../shared/fcc ]]; then
    echo "test.sh: note: ../shared/fcc is missing; tests that read the real licence files will fail" >&2
fi

# No debug information here: it costs a sixth of the build time, and the sanitizer suite, which
# keeps it, gives the stack traces.
run_suite optimised build-test -DCMAKE_BUILD_TYPE=Release -DVANDREL_SANITIZE=OFF \
    -DVANDREL_WERROR=ON

# clang-tidy over the program's own sources (src/), with the optimised build's compile database
# (the generated moc files exist by now). Tests, benchmarks and fuzzers are left out for time:
# src/ alone costs some 25 minutes of CPU time (about 20 s a file), a quarter hour on two cores.
# That build has -Werror, so clang's own warnings fail here too, which GCC may not give.
if [[ "${VANDREL_TEST_TIDY:-1}" != 0 ]]; then
    echo "=== clang-tidy"
    t0=$(stamp)
    if run-clang-tidy-14 -p build-test -j "$jobs" -quiet "$PWD/src/" >"$log_dir/tidy.log" 2>&1; then
        summaries+=("clang-tidy: no findings in src/")
    else
        # A header's finding repeats for every file that includes it; the first one goes into
        # the results, which a CI log cut to its tail still shows.
        findings=$(grep -E 'warning:|error:' "$log_dir/tidy.log" | sed 's/\x1b\[[0-9;]*m//g' |
            sort -u || true)
        if [[ -n "$findings" ]]; then
            echo "$findings"
        else
            tail -n 40 "$log_dir/tidy.log"
        fi
        summaries+=("clang-tidy: FAILED: $(head -n 1 <<<"${findings:-see the log above}")")
        failed=1
    fi
    timings+=("clang-tidy: $(($(stamp) - t0)) s")
fi

# The instrumented build takes 1.3 to 1.5 times as long as the optimised one (measured). A run
# that cannot finish within the budget would fail as a whole, so the sanitizer suite is then
# left out, loudly, rather than started.
elapsed=$(($(stamp) - t_start))
if [[ "$sanitize" != 0 && "$budget" != 0 ]] && ((elapsed * 5 / 2 > budget * 9 / 10)); then
    echo "=== sanitizer: SKIPPED: the optimised suite took ${elapsed} s; the sanitizer suite" \
        "would not finish within the budget of ${budget} s (VANDREL_TEST_BUDGET)"
    timings+=("sanitizer: skipped for time")
    sanitize=0
fi

if [[ "$sanitize" != 0 ]]; then
    # Benchmarks measure speed, which instrumentation distorts: the optimised suite builds them.
    run_suite sanitizer build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_SANITIZE=ON \
        -DVANDREL_BENCH=OFF
fi

# ThreadSanitizer over the tests of the code with helper threads only: the core and these
# tests build in about a third of the time of everything.
elapsed=$(($(stamp) - t_start))
if [[ "$sanitize" != 0 && "$budget" != 0 ]] && ((elapsed + 1500 > budget * 9 / 10)); then
    echo "=== thread sanitizer: SKIPPED: ${elapsed} s gone; it would not finish within the" \
        "budget of ${budget} s (VANDREL_TEST_BUDGET)"
    timings+=("thread sanitizer: skipped for time")
elif [[ "$sanitize" != 0 ]]; then
    suite_targets=(tst_threadinbox tst_tablecursor tst_licenceimport tst_httpclient tst_netmerge
        tst_pgrowstore tst_sharednet)
    run_suite thread-sanitizer build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANDREL_TSAN=ON \
        -DVANDREL_BENCH=OFF
    suite_targets=()
fi

# The Debian package, built from the optimised build, installed, started and removed again. It
# installs a package, so it needs root, as on CI; VANDREL_TEST_PACKAGE=0 leaves it out.
if [[ "${VANDREL_TEST_PACKAGE:-1}" != 0 ]]; then
    echo "=== package"
    t0=$(stamp)
    if VANDREL_PACKAGE_BUILD=build-test bash scripts/test-package.sh; then
        summaries+=("package: built, installed, started and removed")
    else
        summaries+=("package: FAILED")
        failed=1
    fi
    timings+=("package: $(($(stamp) - t0)) s")
fi

echo "=== timings"
printf '%s\n' "${timings[@]}" "total: $(($(stamp) - t_start)) s"
echo "=== results"
printf '%s\n' "${summaries[@]}"
exit "$failed"
