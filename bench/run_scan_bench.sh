#!/usr/bin/env bash
# Times the whole-folder scan against find, and "Add All VCF File(s) In Folder" in the window
# against the scan on its own, side by side in one hyperfine run, and checks the targets:
#   scan alone     folder_scan_bench TREE  <= 1.3 x  find TREE -type f -iname '*.vcf'
#   window's add   add_folder_bench TREE   <= 2 x    folder_scan_bench TREE
# TREE holds 100,000 .vcf files in 10,000 folders (make_scan_tree.py). All three commands
# are whole processes, run without a shell after warm-up runs, so every listing comes from
# the page cache. The window's process includes building and showing the window on Qt's
# offscreen platform, and ends once the list has laid out its 100,000 rows.
#
# Usage: bench/run_scan_bench.sh [BUILD_DIR]
#   BUILD_DIR (or $TOLVANEX_BUILD_DIR) defaults to build/ in the repository. When it has not
#   been configured yet, it is configured as
#     cmake -S SRC -B BUILD_DIR -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DTOLVANEX_BUILD_BENCH=ON -DTOLVANEX_BUILD_TESTS=OFF
#   and the two programs are brought up to date with -j2. The tree is written into
#   bench/corpus/scan_tree when it is missing; delete it to have it written anew.
# Needs hyperfine and python3. Exit status 0 when both targets are met, 1 otherwise.
set -euo pipefail

# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build_dir=${1:-${TOLVANEX_BUILD_DIR:-$source_dir/build}}

require_tools hyperfine python3
prepare_build "$build_dir"
require_bench_build "$build_dir"
cmake --build "$build_dir" --target folder_scan_bench add_folder_bench -j2
scan=$build_dir/bench/folder_scan_bench
window=$build_dir/bench/window/add_folder_bench

tree=$bench_dir/corpus/scan_tree
make_data "$tree" make_scan_tree.py

export QT_QPA_PLATFORM=offscreen
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvanex-scan-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The three must agree on what they find before their times mean anything.
found=$(find "$tree" -type f -iname '*.vcf' | wc -l)
scanned=$("$scan" "$tree" | sed -n 's/^rows //p')
added=$("$window" "$tree" | sed -n 's/^rows //p')
echo "files: find $found, scan $scanned, window $added"
if [[ $found != "$scanned" || $found != "$added" ]]; then
    echo "run_scan_bench.sh: the counts differ" >&2
    exit 1
fi

q() { printf '%q' "$1"; }
hyperfine -N --warmup 3 --runs 15 --export-json "$work/times.json" \
    -n find "find $(q "$tree") -type f -iname '*.vcf'" \
    -n scan "$(q "$scan") $(q "$tree")" \
    -n window "$(q "$window") $(q "$tree")"

echo
python3 - "$work/times.json" <<'PY'
import json
import sys

with open(sys.argv[1]) as exported:
    results = json.load(exported)["results"]
mean = {result["command"]: result["mean"] for result in results}
# Processor time (user + system) as well: on a busy machine it varies less than the clock.
cpu = {result["command"]: result["user"] + result["system"] for result in results}
failed = False
for slower, faster, label, limit in (("scan", "find", "scan alone / find", 1.3),
                                     ("window", "scan", "window's add / scan alone", 2)):
    ratio = mean[slower] / mean[faster]
    verdict = "PASS" if ratio <= limit else "FAIL"
    failed |= verdict == "FAIL"
    print(f"{verdict}  {label} = {ratio:.2f} (limit {limit})"
          f"   {mean[slower] * 1000:.0f} ms / {mean[faster] * 1000:.0f} ms;"
          f" processor time {cpu[slower] / cpu[faster]:.2f}"
          f" ({cpu[slower] * 1000:.0f} ms / {cpu[faster] * 1000:.0f} ms)")
sys.exit(1 if failed else 0)
PY
