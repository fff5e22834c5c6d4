#!/bin/sh
# Runs a command with the one-node SLURM cluster of tools/slurm/start.sh up
# (SLURM_CONF set for it) and stops the cluster afterwards, also when the
# command fails or is interrupted. The command's exit status is the result.
# A cluster that cannot be started is reported and the command runs without
# it (its scheduler tests skip, unless VELMORA_REQUIRE_SCHEDULER=true).
#   tools/slurm/with-scheduler.sh FOLDER COMMAND [ARGUMENTS...]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
dir=$1
shift
conf=$("$here/start.sh" "$dir") ||
    { conf=""; echo "slurm: no scheduler could be started; its tests will skip" >&2; }
trap '"$here/stop.sh" "$dir"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if [ -n "$conf" ]; then
    export SLURM_CONF="$conf"
fi
status=0
"$@" || status=$?
exit "$status"
