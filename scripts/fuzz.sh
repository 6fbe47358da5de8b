#!/usr/bin/env bash
# Runs every fuzz target of the fuzz preset in turn, each for a bounded time
# (default 60 s; first argument overrides), one worker each, and fails on the
# first report (crash, sanitizer finding, leak, timeout or memory blow-up).
# New inputs go to build-fuzz/corpus/<target>; the checked-in seeds in
# fuzz/corpus/<target> are read, never written.  Findings land in
# build-fuzz/findings/: keep each as a regression file in fuzz/regressions/.
# Extra arguments after the time go to every target (e.g. -fork=4).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# shellcheck source=scripts/arguments.sh
source "$repo/scripts/arguments.sh"
USAGE="usage: scripts/fuzz.sh [-h] [seconds] [libFuzzer flags, e.g. -fork=4]"
HELP="Builds the fuzz preset and runs each fuzz target for the given seconds
(default 60) in turn; flags in libFuzzer's -name=value form go to every
target.  Fails on the first finding, kept in build-fuzz/findings/."
# libFuzzer reads -max_total_time as an int.
max_seconds=2147483647
case "${1-}" in
  -h | --help) show_help ;;
esac
# Given but empty is refused below, not read as the default.
seconds=${1-60}
shift || true
if [[ ! $seconds =~ ^[1-9][0-9]{0,9}$ ]] || ((seconds > max_seconds)); then
  refuse "seconds must be a whole number from 1 to $max_seconds: $seconds"
fi
# Anything else libFuzzer would take for one more corpus directory.
for flag in "$@"; do
  [[ $flag =~ ^-[a-z_]+=.+$ ]] || refuse "not a libFuzzer flag (-name=value): $flag"
done
cd "$repo"

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --parallel 2

# The shader target writes every input to a file: keep that in memory.
if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi

findings=build-fuzz/findings
mkdir -p "$findings"
for name in image obj_mesh shader_source collision; do
  work=build-fuzz/corpus/$name
  log=build-fuzz/fuzz_$name.log
  mkdir -p "$work"
  echo "=== fuzz_$name for ${seconds} s ($(date +%H:%M:%S))"
  # -timeout: seconds per input is already far beyond any sane asset.
  # -rss_limit_mb: the loaders' caps keep any input well under this.
  if ! build-fuzz/fuzz/fuzz_$name "$work" "fuzz/corpus/$name" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$findings/$name-" "$@" >"$log" 2>&1; then
    grep -vE '^#[0-9]+.*(NEW|REDUCE|pulse)|NEW_FUNC' "$log" | tail -60 >&2
    echo "fuzz_$name reported a finding; full log $log, input in $findings" >&2
    exit 1
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|peak_rss_mb)' "$log"
done
echo "=== all fuzz targets clean"
