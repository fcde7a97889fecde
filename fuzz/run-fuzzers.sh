#!/usr/bin/env bash
# Runs every fuzz target of a fuzzer build for FUZZ_SECONDS each (default 60).
#   fuzz/run-fuzzers.sh BUILD_DIR [TARGET...]
# Each target starts from its committed seeds (fuzz/corpus/<target>) and a
# working corpus in BUILD_DIR/fuzz-corpus/<target> that grows from run to run.
# A crash, leak, timeout or out-of-memory ends that target; the script goes on
# with the others, then fails and prints the path of every reproducer.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run-fuzzers.sh BUILD_DIR [TARGET...]}"
shift
seconds="${FUZZ_SECONDS:-60}"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(container project definition settings gif scene png jpeg bmp-ico)
fi

# The dictionary of each target (several are joined into one file).
dict_of() {
  case "$1" in
    container) echo "header" ;;
    scene) echo "header definition" ;;
    *) echo "$1" ;;
  esac
}

failed=()
for t in "${targets[@]}"; do
  program="$build/fuzz/fuzz_$t"
  if [ ! -x "$program" ]; then
    echo "run-fuzzers: no program $program (build with 'make fuzz')" >&2
    exit 2
  fi
  corpus="$build/fuzz-corpus/$t"
  artifacts="$build/fuzz-artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  dict="$build/fuzz-corpus/$t.dict"
  : > "$dict"
  for d in $(dict_of "$t"); do cat "$here/dict/$d.dict" >> "$dict"; done
  # Findings only: libFuzzer also leaves slow-unit-* files for inputs slower
  # than 10 s, which on a loaded machine says more about the load than the input.
  findings() { ls -1t "$artifacts" | grep -Ev '^slow-unit-' || true; }
  before="$(findings | wc -l)"
  echo "== fuzz_$t for ${seconds}s"
  log="$build/fuzz-artifacts/$t.log"
  "$program" "$corpus" "$here/corpus/$t" \
    -dict="$dict" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 -max_len=65536 \
    -artifact_prefix="$artifacts/" -print_final_stats=1 > "$log" 2>&1
  status=$?
  if [ "$status" -ne 0 ]; then tail -n 80 "$log"; else grep -E '^(Done|stat::|#[0-9]+ *DONE)' "$log"; fi
  after="$(findings | wc -l)"
  if [ "$status" -ne 0 ] || [ "$after" -gt "$before" ]; then
    newest="$(findings | head -n 1)"
    echo "run-fuzzers: fuzz_$t FAILED (exit $status); reproducer: $artifacts/$newest" >&2
    failed+=("$t: $artifacts/$newest")
  fi
done

# Scratch folders of runs that ended by a crash (their process is gone).
for folder in /dev/shm/velmora-fuzz-*; do
  [ -d "$folder" ] || continue
  pid="${folder#/dev/shm/velmora-fuzz-}"
  pid="${pid%%-*}"
  kill -0 "$pid" 2>/dev/null || rm -rf "$folder"
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "run-fuzzers: failing targets and their reproducers:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  echo "Replay one with: BUILD_DIR/fuzz/fuzz_TARGET REPRODUCER; keep it in fuzz/regressions/TARGET/." >&2
  exit 1
fi
echo "run-fuzzers: all ${#targets[@]} targets ran ${seconds}s clean"
