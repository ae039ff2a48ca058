#!/usr/bin/env bash
# Times tolvanex-convert against plain file copying and checks the speed and memory targets,
# side by side in one run:
#   combined   tolvanex-convert --combined            <= 1.0 x cat of every source into one file
#   per-file   tolvanex-convert --each                <= 1.0 x cp of every source into an empty folder
#   one job    --combined --jobs 1, --each --jobs 1   <= 1.0 x today's command (when given)
#   standard   --standard --combined                  <= 1.5 x the classic --combined
#   xcard      --xcard --combined                     <= 2.0 x the classic --combined
#   memory     peak resident set of the combined run  <= today's command's (when given)
#              the standard combined run's            <= the classic one's + 16 MiB
#              converting one 1 GiB vCard file, classic and standard, <= 128 MiB
#   scaling    combined run on a 10 x larger corpus   <= 10.5 x the time of the normal one
# Before each timed run the command's own output is removed, so the per-file commands
# write into an empty folder, and what earlier runs wrote is flushed to the disk (sync), so
# that no run pays for another's writing back. Each reference command walks the corpus folder with find, as
# the converter walks it itself, so both sides pay for the same folder walk. Every command
# reads from the page cache: hyperfine's warm-up runs load it. The converter runs with its
# default number of jobs (one per processor) unless --jobs is named.
#
# Usage: bench/run_benchmarks.sh [BUILD_DIR]
#   BUILD_DIR (or the environment variable TOLVANEX_BUILD_DIR) defaults to build/ in the
#   repository. When it has not been configured yet, it is configured as
#     cmake -S SRC -B BUILD_DIR -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DTOLVANEX_BUILD_BENCH=ON -DTOLVANEX_BUILD_WINDOW=OFF -DTOLVANEX_BUILD_TESTS=OFF
#   and in every case tolvanex-convert is brought up to date with
#     cmake --build BUILD_DIR --target tolvanex-convert -j2
#   TOLVANEX_BASELINE names an earlier tolvanex-convert to compare with (it is given only
#   --combined or --each, --quiet and --out); without it the rows that need it are left out.
#
# The corpora are written by generate_corpus.py into bench/corpus/normal (10,000 files,
# about 80 MB) and bench/corpus/scale10 (ten times as many), and the 1 GiB file by
# make_big_vcard.py into bench/corpus/big, when they are missing; delete one to have it
# written anew. Needs hyperfine, GNU time (/usr/bin/time) and python3.
# The exit status is 0 when every target is met, 1 when one is missed.
set -euo pipefail

# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build_dir=${1:-${TOLVANEX_BUILD_DIR:-$source_dir/build}}

require_tools hyperfine /usr/bin/time python3
prepare_build "$build_dir" -DTOLVANEX_BUILD_WINDOW=OFF
cmake --build "$build_dir" --target tolvanex-convert -j2
convert=$build_dir/cli/tolvanex-convert

make_data "$bench_dir/corpus/normal" generate_corpus.py
make_data "$bench_dir/corpus/scale10" generate_corpus.py --scale 10
if [[ ! -f $bench_dir/corpus/big/big.vcf ]]; then
    mkdir -p "$bench_dir/corpus/big"
    python3 "$bench_dir/make_big_vcard.py" --out "$bench_dir/corpus/big/big.vcf.partial" --mib 1024
    mv "$bench_dir/corpus/big/big.vcf.partial" "$bench_dir/corpus/big/big.vcf"
fi
# Real paths, so that find walks a corpus that is a symbolic link to another place.
corpus=$(realpath "$bench_dir/corpus/normal")
corpus10=$(realpath "$bench_dir/corpus/scale10")
big=$(realpath "$bench_dir/corpus/big/big.vcf")
baseline=${TOLVANEX_BASELINE:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvanex-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/combined" "$work/jobs1" "$work/baseline" "$work/standard" "$work/xcard" \
    "$work/cat" "$work/memory" "$work/combined10" "$work/cat10"

q() { printf '%q' "$1"; }
sources_of() { echo "find $(q "$1") -type f -name '*.vcf' -print0 | xargs -0"; }
# A combined run of the normal corpus into work/FOLDER, with further options.
combined_run() { echo "$(q "$convert") --combined --quiet $2 --out $(q "$work/$1") $(q "$corpus")"; }

baseline_command=()
baseline_each_command=()
if [[ -n $baseline ]]; then
    baseline_command=(-n baseline
        "$(q "$baseline") --combined --quiet --out $(q "$work/baseline") $(q "$corpus")")
    baseline_each_command=(-n baseline
        "$(q "$baseline") --each --quiet --out $(q "$work/each/baseline") $(q "$corpus")")
fi

echo
echo "== combined: tolvanex-convert --combined (every reading, one job) vs cat"
hyperfine --warmup 2 --runs 20 --export-json "$work/combined.json" \
    --prepare "rm -f $(q "$work")/*/output.xml $(q "$work/cat/all.txt") && sync" \
    -n converter "$(combined_run combined "")" \
    -n jobs1 "$(combined_run jobs1 "--jobs 1")" \
    "${baseline_command[@]}" \
    -n standard "$(combined_run standard --standard)" \
    -n xcard "$(combined_run xcard --xcard)" \
    -n cat "$(sources_of "$corpus") cat > $(q "$work/cat/all.txt")"

echo
echo "== per-file: tolvanex-convert --each vs cp"
each_folders=$(printf '%q ' "$work/each/"{converter,jobs1,baseline,cp})
hyperfine --warmup 2 --runs 20 --export-json "$work/each.json" \
    --prepare "rm -rf $(q "$work/each") && mkdir -p $each_folders && sync" \
    -n converter "$(q "$convert") --each --quiet --out $(q "$work/each/converter") $(q "$corpus")" \
    -n jobs1 "$(q "$convert") --each --quiet --jobs 1 --out $(q "$work/each/jobs1") $(q "$corpus")" \
    "${baseline_each_command[@]}" \
    -n cp "$(sources_of "$corpus") cp -t $(q "$work/each/cp")"

echo
echo "== scaling: the same two commands on the 10 x corpus"
hyperfine --warmup 1 --runs 5 --export-json "$work/scale10.json" \
    --prepare "rm -f $(q "$work/combined10/output.xml") && sync" \
    --prepare "rm -f $(q "$work/cat10/all.txt") && sync" \
    -n converter "$(q "$convert") --combined --quiet --out $(q "$work/combined10") $(q "$corpus10")" \
    -n cat "$(sources_of "$corpus10") cat > $(q "$work/cat10/all.txt")"

# The peak resident set in KiB of one command.
peak_of() {
    /usr/bin/time -f '%M' -o "$work/peak.txt" "$@" >/dev/null
    cat "$work/peak.txt"
}
peak_classic=$(peak_of "$convert" --combined --quiet --out "$work/memory" "$corpus")
peak_standard=$(peak_of "$convert" --combined --quiet --standard --out "$work/memory" "$corpus")
peak_baseline=0
if [[ -n $baseline ]]; then
    peak_baseline=$(peak_of "$baseline" --combined --quiet --out "$work/memory" "$corpus")
fi
peak_big=$(peak_of "$convert" --combined --quiet --out "$work/memory" "$big")
peak_big_standard=$(peak_of "$convert" --combined --quiet --standard --out "$work/memory" "$big")
peak_big_one_job=$(peak_of "$convert" --combined --quiet --jobs 1 --out "$work/memory" "$big")
source_count=$(find "$corpus" -type f -name '*.vcf' | wc -l)
# Every timed run empties the output folders first: one more per-file run to count its files.
rm -rf "$work/each" && mkdir -p "$work/each/converter"
"$convert" --each --quiet --out "$work/each/converter" "$corpus"
xml_count=$(find "$work/each/converter" -type f -name '*.xml' | wc -l)

echo
python3 - "$work" "$source_count" "$xml_count" "$peak_classic" "$peak_standard" \
    "$peak_baseline" "$peak_big" "$peak_big_standard" "$peak_big_one_job" <<'EOF'
import json
import sys

work, source_count, xml_count = sys.argv[1:4]
kib = [int(value) * 1024 for value in sys.argv[4:]]
peak_classic, peak_standard, peak_baseline, peak_big, peak_big_standard, peak_big_one_job = kib
mib = 1024 * 1024


# Medians: a run that another program on the machine slows down moves a mean, not a median.
def medians(name):
    with open(f"{work}/{name}.json") as exported:
        return {result["command"]: result["median"] for result in json.load(exported)["results"]}


combined, each, scale10 = medians("combined"), medians("each"), medians("scale10")


def timed(name, numerator, denominator, limit):
    return (name, f"{numerator:.3f} s / {denominator:.3f} s", numerator / denominator, limit)


def memory(name, peak, limit):
    return (name, f"{peak / mib:.1f} MiB / {limit / mib:.1f} MiB", peak / limit, 1.0)


rows = [
    timed("combined / cat", combined["converter"], combined["cat"], 1.0),
    timed("per-file / cp", each["converter"], each["cp"], 1.0),
    timed("standard combined / classic combined", combined["standard"],
          combined["converter"], 1.5),
    timed("xcard combined / classic combined", combined["xcard"], combined["converter"], 2.0),
    timed("combined 10 x corpus / normal", scale10["converter"], combined["converter"], 10.5),
    memory("peak memory, standard combined / classic + 16 MiB", peak_standard,
           peak_classic + 16 * mib),
    memory("peak memory, 1 GiB file, classic / 128 MiB", peak_big, 128 * mib),
    memory("peak memory, 1 GiB file, standard / 128 MiB", peak_big_standard, 128 * mib),
    memory("peak memory, 1 GiB file, classic, one job / 128 MiB", peak_big_one_job, 128 * mib),
]
if "baseline" in combined:
    rows += [
        timed("combined --jobs 1 / today's", combined["jobs1"], combined["baseline"], 1.0),
        timed("per-file --jobs 1 / today's", each["jobs1"], each["baseline"], 1.0),
        memory("peak memory, combined / today's", peak_classic, peak_baseline),
    ]
failed = False
for name, figures, ratio, limit in rows:
    verdict = "PASS" if ratio <= limit else "FAIL"
    failed |= verdict == "FAIL"
    print(f"{verdict}  {name}: {ratio:.2f} (limit {limit:g})   {figures}")
print(f"      for reference, combined --jobs 1 / cat: {combined['jobs1'] / combined['cat']:.2f}"
      f"   ({combined['jobs1']:.3f} s)")
print(f"      for reference, cat 10 x corpus / normal: {scale10['cat'] / combined['cat']:.2f}")
print(f"      for reference, peak memory of the classic combined run: {peak_classic / mib:.1f} MiB")
if xml_count != source_count:
    print(f"FAIL  per-file run wrote {xml_count} XML files for {source_count} sources")
    failed = True
sys.exit(1 if failed else 0)
EOF
