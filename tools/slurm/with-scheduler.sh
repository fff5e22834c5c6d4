#!/bin/sh
# Runs a command with the one-node SLURM cluster of tools/slurm/start.sh up
# (SLURM_CONF set for it) and stops the cluster afterwards, also when the
# command fails or is interrupted. The command's exit status is the result.
#   tools/slurm/with-scheduler.sh FOLDER COMMAND [ARGUMENTS...]
set -eu

here=$(cd "$(dirname "$0")" && pwd)
dir=$1
shift
conf=$("$here/start.sh" "$dir")
trap '"$here/stop.sh" "$dir"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
if [ -n "$conf" ]; then
    export SLURM_CONF="$conf"
fi
status=0
"$@" || status=$?
exit "$status"
