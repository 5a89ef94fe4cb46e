#!/usr/bin/env bash
# The Slurm examples on a cluster of one node started here: munged with a key and socket of its
# own, slurmctld and slurmd on free loopback ports, everything in a folder of its own, all
# stopped at the end whatever happens. It submits a deep print as a job array of trajectory
# ranges and a journey as a job array of frame ranges, waits for them, and checks that the
# merged print and the joined video are byte for byte what one run of each makes.
#   slurm_test.sh RENDERER EXAMPLES_FOLDER
# Exit 77 (skipped, with the reason) when it cannot run: not root, or Slurm or munge missing.
set -euo pipefail
render="$1"
examples="$2"

skip() {
  echo "slurm_test: cannot run: $*" >&2
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "slurmd must run as root to start jobs (run the tests as root)"
for program in munged slurmctld slurmd sbatch squeue sinfo; do
  command -v "$program" >/dev/null || PATH="$PATH:/usr/sbin" command -v "$program" >/dev/null ||
    skip "$program is missing (scripts/setup.sh installs munge, slurmctld, slurmd and slurm-client)"
done
export PATH="$PATH:/usr/sbin"

work="$(mktemp -d /tmp/mosaikon_slurm_XXXXXX)"
chmod 700 "$work"
pids=()
stop() {
  local status=$?
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
    for log in "$work"/*.log; do
      [ -f "$log" ] && { echo "== $log"; tail -n 20 "$log"; } >&2
    done
  fi
  rm -rf "$work"
  exit "$status"
}
trap stop EXIT
trap 'exit 130' INT TERM

free_port() {
  /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# munge: its key, socket, seed and log in the folder.
dd if=/dev/urandom of="$work/munge.key" bs=1024 count=1 status=none
chmod 400 "$work/munge.key"
munged --foreground --force --key-file="$work/munge.key" --socket="$work/munge.sock" \
  --pid-file="$work/munged.pid" --seed-file="$work/munge.seed" --log-file="$work/munged.log" \
  >/dev/null 2>&1 &
pids+=($!)

node=mosaikon1
cpus=$(nproc)
mkdir -p "$work/state" "$work/spool" "$work/jobs"
cat >"$work/slurm.conf" <<CONF
ClusterName=mosaikon
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=$(free_port)
SlurmdPort=$(free_port)
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$work/munge.sock
SlurmUser=root
SlurmdUser=root
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
ReturnToService=2
MpiDefault=none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MinJobAge=600
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=mosaikon Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF="$work/slurm.conf"

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  local until=$((SECONDS + seconds))
  while ! "$@" >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$until" ] || return 1
    sleep 0.5
  done
}
wait_for 30 test -S "$work/munge.sock" || { echo "slurm_test: munged did not start" >&2; exit 1; }
slurmctld -D -i -f "$SLURM_CONF" >/dev/null 2>&1 &
pids+=($!)
slurmd -D -N "$node" -f "$SLURM_CONF" >/dev/null 2>&1 &
pids+=($!)
node_idle() { [ "$(sinfo -h -n "$node" -o %T 2>/dev/null)" = idle ]; }
wait_for 60 node_idle || { echo "slurm_test: the node did not come up" >&2; exit 1; }

# Jobs of the submit scripts: the merge's or encode's id; done when no job is left.
no_jobs() { [ -z "$(squeue -h -o %i)" ]; }
job_state() { scontrol show job "$1" | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p'; }

cd "$work/jobs"
export RENDER="$render" SEED=42 PARTS=4 CPUS=1
started=$SECONDS
# The print: 4 ranges of 64 trajectories at 128 cells.
export CELLS=128 TRAJECTORIES=256 ITERATIONS=4000000 PARTS_DIR=parts PRINT=print.png
merge=$(bash "$examples/slurm/submit_print.sh")
# The journey: 24 frames of an orbit at 64 cells in 4 ranges, joined into an MP4.
export FRAMES=24 FRAMES_DIR=frames FPS=24 VIDEO=clip.mp4
export JOURNEY="--orbit beta=0.002,gamma=0.001" DEEP_OPTIONS="--cells 64 --trajectories 128 --iterations 400000"
encode=$(bash "$examples/slurm/submit_journey.sh")
wait_for 600 no_jobs || { echo "slurm_test: the jobs did not end" >&2; squeue >&2; exit 1; }
for job in "$merge" "$encode"; do
  state=$(job_state "$job")
  [ "$state" = COMPLETED ] || { echo "slurm_test: job $job ended $state" >&2; cat ./*.log >&2; exit 1; }
done
echo "slurm_test: the cluster's jobs took $((SECONDS - started)) s" >&2

# One run of each, on this machine.
"$render" --deep --seed 42 --cells 128 --trajectories 256 --iterations 4000000 -o single.png
mkdir -p single
"$render" --deep --seed 42 $DEEP_OPTIONS $JOURNEY --frames 24 -o single/%05d.png -o single.mp4
cmp print.png single.png
cmp clip.mp4 single.mp4
for frame in single/*.png; do
  cmp "$frame" "frames/$(basename "$frame")"
done
echo "slurm_test: the merged print and the joined video are one run's bytes" >&2
