#!/usr/bin/env bash
# Times "Start Converting" runs through the main window against tolvanex-convert on the same
# corpus, in both modes, and checks the target:
#   window run <= 1.3 x tolvanex-convert      (combined, and per file)
#   peak memory <= 128 MiB on bench/corpus/big/big.vcf (1 GiB), window and converter, in
#   both modes and every reading
# then prints the file list's operation costs at 10 and at 100,000 rows (file_list_bench).
#
# The converter is timed by hyperfine as a whole process, its folder walk included; the
# window's run is timed inside window_run_bench from the click on Start Converting to the
# end of its handler, with the window shown on Qt's offscreen platform and the same files
# on its list. Both write into an emptied folder before every run and read from the page
# cache (warm-up runs first).
#
# Usage: bench/window/run_window_bench.sh [BUILD_DIR]
#   BUILD_DIR (or $TOLVANEX_BUILD_DIR) defaults to build/ in the repository. When it has not
#   been configured yet, it is configured as
#     cmake -S SRC -B BUILD_DIR -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DTOLVANEX_BUILD_BENCH=ON -DTOLVANEX_BUILD_TESTS=OFF
#   and the three programs are brought up to date with -j2. The corpus is written by
#   bench/generate_corpus.py into bench/corpus/normal when it is missing.
# Needs hyperfine and python3. Exit status 0 when both targets are met, 1 otherwise.
set -euo pipefail

# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/../common.sh"
build_dir=${1:-${TOLVANEX_BUILD_DIR:-$source_dir/build}}

require_tools hyperfine python3
prepare_build "$build_dir"
require_bench_build "$build_dir"
cmake --build "$build_dir" --target tolvanex-convert window_run_bench file_list_bench -j2
convert=$build_dir/cli/tolvanex-convert
window_bench=$build_dir/bench/window/window_run_bench
list_bench=$build_dir/bench/window/file_list_bench

corpus=$bench_dir/corpus/normal
make_data "$corpus" generate_corpus.py

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvanex-window-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export QT_QPA_PLATFORM=offscreen

q() { printf '%q' "$1"; }

for mode in combined each; do
    echo
    echo "== $mode: tolvanex-convert --$mode"
    hyperfine --warmup 2 --runs 10 --export-json "$work/$mode.json" \
        --prepare "rm -rf $(q "$work/converter-$mode") && mkdir $(q "$work/converter-$mode")" \
        -n converter "$(q "$convert") --$mode --quiet --out $(q "$work/converter-$mode") $(q "$corpus")"
    echo "== $mode: Start Converting in the window"
    mkdir "$work/window-$mode"
    "$window_bench" --"$mode" --out "$work/window-$mode" --warmup 2 --runs 10 "$corpus" \
        >"$work/window-$mode.txt"
done

echo
status=0
python3 - "$work" <<'PY' || status=$?
import json
import statistics
import sys

work = sys.argv[1]
failed = False
for mode in ("combined", "each"):
    with open(f"{work}/{mode}.json") as exported:
        converter = json.load(exported)["results"][0]["mean"]
    with open(f"{work}/window-{mode}.txt") as runs:
        window = statistics.mean(float(line.split()[1]) for line in runs if line.startswith("run "))
    ratio = window / converter
    verdict = "PASS" if ratio <= 1.3 else "FAIL"
    failed |= verdict == "FAIL"
    print(f"{verdict}  {mode}: window run / tolvanex-convert = {ratio:.2f} (limit 1.3)"
          f"   {window:.3f} s / {converter:.3f} s")
sys.exit(1 if failed else 0)
PY

# Peak memory converting one large file, through the window and with the converter, in
# both modes and every reading: at most 128 MiB each.
big=$bench_dir/corpus/big/big.vcf
if [[ ! -f $big ]]; then
    mkdir -p "$(dirname "$big")"
    python3 "$bench_dir/make_big_vcard.py" --out "$big.partial" --mib 1024
    mv "$big.partial" "$big"
fi
echo
echo "== peak memory on $(basename "$big"), window and tolvanex-convert (limit 128 MiB)"
limit_kib=$((128 * 1024))
for mode in combined each; do
    for reading in classic standard xcard; do
        flag=()
        [[ $reading != classic ]] && flag=(--"$reading")
        rm -rf "$work/big" && mkdir "$work/big"
        window_kib=$("$window_bench" --"$mode" "${flag[@]}" --out "$work/big" --warmup 0 --runs 1 \
            "$big" | awk '$1 == "peak" { print $2 }')
        rm -rf "$work/big" && mkdir "$work/big"
        converter_kib=$(/usr/bin/time -f %M "$convert" --"$mode" "${flag[@]}" --quiet \
            --out "$work/big" "$big" 2>&1 >/dev/null | tail -n 1)
        for side in window converter; do
            kib=${side}_kib
            verdict=PASS
            ((${!kib} <= limit_kib)) || { verdict=FAIL; status=1; }
            printf '%s  %-8s %-8s %-9s %6d MiB\n' "$verdict" "$mode" "$reading" "$side" \
                $((${!kib} / 1024))
        done
    done
done
rm -rf "$work/big"

echo
echo "== file list operations at 10 and 100,000 rows"
"$list_bench"
exit $status
