#!/usr/bin/env bash
# Times the output formats against the xCard run they transform, side by side in one run,
# and measures their peak memory:
#   combined   --format=NAME --combined for each shipped format   <= 2.0 x --xcard --combined
#   per-file   --format=NAME --each for each phone book format    <= 2.0 x --xcard --each
#   memory     peak resident set of each combined run (reported, with the xCard run's)
# Before each timed run the command's output is removed and earlier writes are flushed to
# the disk (sync); hyperfine's warm-up runs load the corpus into the page cache.
#
# Usage: bench/run_format_benchmarks.sh [BUILD_DIR]
#   BUILD_DIR (or TOLVANEX_BUILD_DIR) defaults to build/ in the repository; it is configured
#   and tolvanex-convert brought up to date as bench/run_benchmarks.sh does. The corpus is
#   bench/corpus/normal, written by generate_corpus.py when it is missing, or the folder that
#   TOLVANEX_CORPUS names. TOLVANEX_RUNS sets the runs per command (default 10), and
#   TOLVANEX_JOBS the --jobs of every run, the same on both sides (default: the number of
#   processors). Needs hyperfine, GNU time (/usr/bin/time), python3.
# The exit status is 0 when every target is met, 1 when one is missed.
set -euo pipefail

# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build_dir=${1:-${TOLVANEX_BUILD_DIR:-$source_dir/build}}
runs=${TOLVANEX_RUNS:-10}
jobs=${TOLVANEX_JOBS:-$(nproc)}

require_tools hyperfine /usr/bin/time python3
prepare_build "$build_dir" -DTOLVANEX_BUILD_WINDOW=OFF
cmake --build "$build_dir" --target tolvanex-convert -j2
convert=$build_dir/cli/tolvanex-convert
if [[ -z ${TOLVANEX_CORPUS:-} ]]; then
    make_data "$bench_dir/corpus/normal" generate_corpus.py
fi
corpus=$(realpath "${TOLVANEX_CORPUS:-$bench_dir/corpus/normal}")

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvanex-formats.XXXXXX")
trap 'rm -rf "$work"' EXIT

formats=(yealink cisco grandstream snom spreadsheet contact-sheet)
phone_books=(yealink cisco grandstream snom)
q() { printf '%q' "$1"; }
run() { echo "$(q "$convert") --quiet --jobs=$jobs $2 --out $(q "$work/$1") $(q "$corpus")"; }

commands=(-n xcard "$(run xcard "--combined --xcard")")
for format in "${formats[@]}"; do
    commands+=(-n "$format" "$(run "$format" "--combined --format=$format")")
done
each_commands=(-n xcard "$(run each-xcard "--each --xcard")")
for format in "${phone_books[@]}"; do
    each_commands+=(-n "$format" "$(run "each-$format" "--each --format=$format")")
done
for folder in xcard each-xcard "${formats[@]}" "${phone_books[@]/#/each-}"; do
    mkdir -p "$work/$folder"
done

echo
echo "== combined: each format against the xCard run"
hyperfine --warmup 1 --runs "$runs" --export-json "$work/combined.json" \
    --prepare "find $(q "$work") -mindepth 2 -delete; sync" "${commands[@]}"
echo
echo "== per-file: each phone book against the per-file xCard run"
hyperfine --warmup 1 --runs "$runs" --export-json "$work/each.json" \
    --prepare "find $(q "$work") -mindepth 2 -delete; sync" "${each_commands[@]}"

echo
echo "== peak memory of the combined runs"
for name in xcard "${formats[@]}"; do
    option=--format=$name
    rm -f "$work/$name"/*
    /usr/bin/time -f '%M' -o "$work/$name.rss" "$convert" --quiet --jobs="$jobs" --combined \
        "$option" --out "$work/$name" "$corpus"
done

python3 - "$work" "${formats[@]}" <<'PY'
import json
import sys

work, formats = sys.argv[1], sys.argv[2:]
phone_books = {"yealink", "cisco", "grandstream", "snom"}


def medians(name):
    with open(f"{work}/{name}.json") as data:
        return {r["command"]: r["median"] for r in json.load(data)["results"]}


def rss(name):
    with open(f"{work}/{name}.rss") as data:
        return int(data.read().split()[-1]) / 1024


failed = False
for table, limit, names in (("combined", 2.0, formats),
                            ("each", 2.0, [f for f in formats if f in phone_books])):
    times = medians(table)
    reference = times["xcard"]
    print(f"\n{table}: xcard {reference:.3f} s")
    for name in names:
        ratio = times[name] / reference
        verdict = "PASS" if ratio <= limit else "FAIL"
        failed |= ratio > limit
        print(f"  {name:14} {times[name]:.3f} s  {ratio:.2f} x xcard  (<= {limit})  {verdict}")
print(f"\npeak memory: xcard {rss('xcard'):.0f} MiB")
for name in formats:
    print(f"  {name:14} {rss(name):.0f} MiB")
sys.exit(1 if failed else 0)
PY
