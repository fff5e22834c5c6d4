#!/bin/sh
# Runs the libFuzzer targets of a fuzz build for SECONDS each:
#   tools/run-fuzz.sh BUILD_DIR SECONDS [TARGET...]   (targets without "fuzz_"; default all)
# Each target's working corpus (BUILD_DIR/fuzz/corpus/TARGET) starts from its seeds in
# tests/fixtures, tests/fuzz/seeds and the reproducers of mended faults in
# tests/fixtures/fuzz/TARGET, and grows from run to run. A crash, leak, timeout (10 s)
# or out-of-memory fails the run; the reproducer stays in BUILD_DIR/fuzz/artifacts/TARGET.
set -eu

build=$(cd "$1" && pwd)
seconds=$2
shift 2
root=$(cd "$(dirname "$0")/.." && pwd)
fixtures=$root/tests/fixtures
targets=${*:-probability_csv probability_legacy mortality_csv mortality_legacy cpd_csv \
cpd_legacy person_file web_config scenario_tables}

# Seed files of a target, relative to tests/fixtures (shell patterns).
seeds() {
    case $1 in
        probability_csv) echo "*/smok/initiation.csv */smok/cessation.csv bad/init_*.csv bad/cess_*.csv" ;;
        probability_legacy) echo "tiny_legacy/smok/initiation.txt tiny_legacy/smok/cessation.txt" ;;
        mortality_csv) echo "*/mort/acm.csv bad/mort_*.csv" ;;
        mortality_legacy) echo "tiny_legacy/mort/acm.txt" ;;
        cpd_csv) echo "*/smok/cpd.csv bad/cpd_*.csv" ;;
        cpd_legacy) echo "tiny_legacy/smok/cpd.txt" ;;
        person_file) echo "persons/*.txt bad/persons_*.txt" ;;
        web_config | scenario_tables) echo "" ;;
        *) echo "run-fuzz: unknown target $1" >&2; exit 2 ;;
    esac
}

dictionary() {
    case $1 in
        web_config) echo "$root/tests/fuzz/web_config.dict" ;;
        *) echo "$root/tests/fuzz/tables.dict" ;;
    esac
}

failed=""
for target in $targets; do
    corpus=$build/fuzz/corpus/$target
    artifacts=$build/fuzz/artifacts/$target
    log=$build/fuzz/$target.log
    mkdir -p "$corpus" "$artifacts"
    (
        cd "$fixtures"
        for pattern in $(seeds "$target"); do
            for file in $pattern; do
                [ -f "$file" ] && cp "$file" "$corpus/seed-$(echo "$file" | tr / -)"
            done
        done
    )
    for dir in "$root/tests/fuzz/seeds/$target" "$fixtures/fuzz/$target"; do
        [ -d "$dir" ] && cp "$dir"/* "$corpus"/
    done
    echo "run-fuzz: $target for ${seconds}s"
    if "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -dict="$(dictionary "$target")" -artifact_prefix="$artifacts/" -print_final_stats=1 \
        "$corpus" >"$log" 2>&1 </dev/null; then
        grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true
    else
        tail -n 40 "$log"
        echo "run-fuzz: $target FAILED; reproducer(s) in $artifacts, log in $log" >&2
        failed="$failed $target"
    fi
done

if [ -n "$failed" ]; then
    echo "run-fuzz: failed:$failed" >&2
    exit 1
fi
