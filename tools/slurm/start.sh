#!/bin/sh
# Starts a one-node SLURM cluster on this machine for the scheduler tests:
# munged, slurmctld and slurmd, reachable on the loopback address only, with
# their configuration, key, state and logs in one folder (the argument, by
# default build/slurm). Installs Debian's slurm-wlm and munge when missing.
# Prints the path of the slurm.conf to use (SLURM_CONF) once the node is idle.
#
# Where no scheduler can be started (not root), it says why on standard error,
# prints nothing and exits 0: the scheduler tests then skip. Any other failure
# exits non-zero with the daemons' logs. Running it again restarts the cluster.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
dir=${1:-$here/../../build/slurm}

if [ "$(id -u)" -ne 0 ]; then
    echo "slurm: not root: no scheduler started, the scheduler tests will skip" >&2
    exit 0
fi

# Several builds on one machine may install at once: wait for the package lock.
missing=""
for pkg in slurm-wlm munge; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $pkg"
    fi
done
if [ -n "$missing" ]; then
    echo "slurm: installing$missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get -o DPkg::Lock::Timeout=900 update -qq >&2
    # shellcheck disable=SC2086
    apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends $missing >&2
fi

"$here/stop.sh" "$dir"
mkdir -p "$dir/state" "$dir/spool"
dir=$(cd "$dir" && pwd)
# munged refuses a socket folder others may write to, and a key others may read.
chmod 755 "$dir"
socket="$dir/munge.socket"
if [ ${#socket} -gt 100 ]; then
    echo "slurm: the folder $dir is too deep for a local socket; give a shorter one" >&2
    exit 1
fi
rm -rf "$dir/state/"* "$dir/spool/"* "$dir"/*.log
if [ ! -s "$dir/munge.key" ]; then
    (umask 077 && dd if=/dev/urandom of="$dir/munge.key" bs=1024 count=1 2>/dev/null)
fi
chmod 600 "$dir/munge.key"

# Two free TCP ports from a random start, so that clusters of several builds
# on one machine do not meet.
in_use=$(awk 'NR > 1 { split($2, a, ":"); print a[2] }' /proc/net/tcp /proc/net/tcp6 2>/dev/null | sort -u)
free_port() {
    port=$1
    while printf '%s\n' "$in_use" | grep -qx "$(printf '%04X' "$port")"; do
        port=$((port + 1))
    done
    echo "$port"
}
start=$((20000 + $(od -An -N2 -tu2 /dev/urandom | tr -d ' ') % 30000))
ctld_port=$(free_port "$start")
slurmd_port=$(free_port $((ctld_port + 1)))

cpus=$(nproc)
# Modest memory: jobs ask for what they need (the template's memory resource).
memory_mb=$(awk '/^MemTotal:/ { m = int($2 / 1024 / 4); print (m > 4096 ? 4096 : m) }' /proc/meminfo)

cat > "$dir/slurm.conf" <<CONF
# One node, this machine, on the loopback address (written by tools/slurm/start.sh).
ClusterName=velmora
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$ctld_port
SlurmdPort=$slurmd_port
CommunicationParameters=NoInAddrAny,NoCtldInAddrAny
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CryptoType=crypto/munge
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
SlurmctldLogFile=$dir/slurmctld.log
SlurmdLogFile=$dir/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
SwitchType=switch/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
SchedulerType=sched/builtin
# Jobs start as soon as they are submitted, and the queue is looked at every second.
SchedulerParameters=batch_sched_delay=0,sched_interval=1
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU_Memory
DefMemPerCPU=256
ReturnToService=2
InactiveLimit=0
KillWait=2
MinJobAge=30
SlurmctldTimeout=30
SlurmdTimeout=30
MessageTimeout=30
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory_mb State=UNKNOWN
PartitionName=local Nodes=localhost Default=YES MaxTime=INFINITE State=UP
CONF

export SLURM_CONF="$dir/slurm.conf"
fail() {
    echo "slurm: $1" >&2
    for log in "$dir"/*.log; do
        [ -f "$log" ] && { echo "== $log" >&2; tail -n 20 "$log" >&2; }
    done
    "$here/stop.sh" "$dir"
    exit 1
}
munged --force --socket="$socket" --key-file="$dir/munge.key" --log-file="$dir/munged.log" \
    --pid-file="$dir/munged.pid" --seed-file="$dir/munged.seed" || fail "munged did not start"
slurmctld || fail "slurmctld did not start"
slurmd -N localhost || fail "slurmd did not start"

tries=0
until [ "$(sinfo --noheader --nodes=localhost --format=%T 2>/dev/null)" = "idle" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 120 ] || fail "the node did not become idle within 60 seconds"
    sleep 0.5
done
echo "slurm: one-node cluster idle ($cpus CPUs, $memory_mb MB), SLURM_CONF=$SLURM_CONF" >&2
echo "$SLURM_CONF"
