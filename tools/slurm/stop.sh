#!/bin/sh
# Stops the one-node SLURM cluster that tools/slurm/start.sh started from the
# same folder (the argument, by default build/slurm): its jobs are cancelled,
# then slurmd, slurmctld and munged end. Does nothing when none is running.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-$here/../../build/slurm}
[ -d "$dir" ] || exit 0

running() { [ -s "$1" ] && kill -0 "$(cat "$1")" 2>/dev/null; }

if [ -f "$dir/slurm.conf" ] && running "$dir/slurmctld.pid"; then
    export SLURM_CONF="$dir/slurm.conf"
    scancel --full --quiet --user="$(id -un)" 2>/dev/null || true
    # The jobs' processes end before the daemons that would reap them.
    waited=0
    while [ -n "$(squeue --noheader --format=%i 2>/dev/null)" ] && [ "$waited" -lt 40 ]; do
        waited=$((waited + 1))
        sleep 0.25
    done
fi
for daemon in slurmd slurmctld munged; do
    pidfile="$dir/$daemon.pid"
    running "$pidfile" || { rm -f "$pidfile"; continue; }
    pid=$(cat "$pidfile")
    kill "$pid" 2>/dev/null || true
    waited=0
    while kill -0 "$pid" 2>/dev/null; do
        waited=$((waited + 1))
        if [ "$waited" -gt 40 ]; then
            kill -9 "$pid" 2>/dev/null || true
            break
        fi
        sleep 0.25
    done
    rm -f "$pidfile"
done
