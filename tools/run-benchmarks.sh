#!/bin/sh
# Runs every benchmark program of the CMake build folder given as $1.
set -eu
build=${1:-build}
for program in "$build"/bench_*; do
    [ -x "$program" ] || continue
    echo "== $(basename "$program")"
    "$program" --benchmark_min_time=0.2
done
