#!/usr/bin/env bash
# Times tolvanex-convert against plain file copying and checks the speed and memory targets:
#   combined   tolvanex-convert --combined  <= 2.5 x  cat of every source into one file
#   per-file   tolvanex-convert --each      <= 2.5 x  cp of every source into an empty folder
#   memory     peak resident set of the combined run <= 2 x output.xml size + 64 MiB
#   scaling    combined run on a 10 x larger corpus <= 12 x the time of the normal one
# Before each timed run the command's own output is removed, so the per-file commands
# write into an empty folder. Each reference command walks the corpus folder with find, as the converter walks it
# itself, so both sides pay for the same folder walk. Every command reads from the page
# cache: hyperfine's warm-up runs load it.
#
# Usage: bench/run_benchmarks.sh [BUILD_DIR]
#   BUILD_DIR (or the environment variable TOLVANEX_BUILD_DIR) defaults to build/ in the
#   repository. When it has not been configured yet, it is configured as
#     cmake -S SRC -B BUILD_DIR -G Ninja -DCMAKE_BUILD_TYPE=Release \
#         -DTOLVANEX_BUILD_BENCH=ON -DTOLVANEX_BUILD_WINDOW=OFF -DTOLVANEX_BUILD_TESTS=OFF
#   and in every case tolvanex-convert is brought up to date with
#     cmake --build BUILD_DIR --target tolvanex-convert -j2
#
# The corpora are written by generate_corpus.py into bench/corpus/normal (10,000 files,
# about 80 MB) and bench/corpus/scale10 (ten times as many) when they are missing; delete
# a folder to have it written anew. Needs hyperfine, GNU time (/usr/bin/time) and python3.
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
corpus=$bench_dir/corpus/normal
corpus10=$bench_dir/corpus/scale10

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvanex-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/combined" "$work/cat" "$work/memory" "$work/combined10" "$work/cat10"

q() { printf '%q' "$1"; }
sources_of() { echo "find $(q "$1") -type f -name '*.vcf' -print0 | xargs -0"; }

echo
echo "== combined: tolvanex-convert --combined vs cat"
hyperfine --warmup 2 --runs 10 --export-json "$work/combined.json" \
    --prepare "rm -f $(q "$work/combined/output.xml")" \
    --prepare "rm -f $(q "$work/cat/all.txt")" \
    -n converter "$(q "$convert") --combined --quiet --out $(q "$work/combined") $(q "$corpus")" \
    -n cat "$(sources_of "$corpus") cat > $(q "$work/cat/all.txt")"

echo
echo "== per-file: tolvanex-convert --each vs cp"
hyperfine --warmup 2 --runs 10 --export-json "$work/each.json" \
    --prepare "rm -rf $(q "$work/each") && mkdir $(q "$work/each")" \
    --prepare "rm -rf $(q "$work/cp") && mkdir $(q "$work/cp")" \
    -n converter "$(q "$convert") --each --quiet --out $(q "$work/each") $(q "$corpus")" \
    -n cp "$(sources_of "$corpus") cp -t $(q "$work/cp")"

echo
echo "== scaling: the same two commands on the 10 x corpus"
hyperfine --warmup 1 --runs 3 --export-json "$work/scale10.json" \
    --prepare "rm -f $(q "$work/combined10/output.xml")" \
    --prepare "rm -f $(q "$work/cat10/all.txt")" \
    -n converter "$(q "$convert") --combined --quiet --out $(q "$work/combined10") $(q "$corpus10")" \
    -n cat "$(sources_of "$corpus10") cat > $(q "$work/cat10/all.txt")"

/usr/bin/time -v "$convert" --combined --quiet --out "$work/memory" "$corpus" 2>"$work/time.txt"
peak_kib=$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")
output_bytes=$(stat -c %s "$work/memory/output.xml")
source_count=$(find "$corpus" -type f -name '*.vcf' | wc -l)
xml_count=$(find "$work/each" -type f -name '*.xml' | wc -l)

echo
python3 - "$work" "$peak_kib" "$output_bytes" "$source_count" "$xml_count" <<'EOF'
import json
import sys

work, peak_kib, output_bytes, source_count, xml_count = sys.argv[1:]
peak = int(peak_kib) * 1024
output_bytes = int(output_bytes)


def means(name):
    with open(f"{work}/{name}.json") as exported:
        return {result["command"]: result["mean"] for result in json.load(exported)["results"]}


combined, each, scale10 = means("combined"), means("each"), means("scale10")
mib = 1024 * 1024
memory_limit = 2 * output_bytes + 64 * mib
rows = [
    ("combined / cat", f"{combined['converter']:.3f} s / {combined['cat']:.3f} s",
     combined["converter"] / combined["cat"], 2.5),
    ("per-file / cp", f"{each['converter']:.3f} s / {each['cp']:.3f} s",
     each["converter"] / each["cp"], 2.5),
    ("peak memory / (2 x output + 64 MiB)",
     f"{peak / mib:.1f} MiB / (2 x {output_bytes / mib:.1f} MiB + 64 MiB"
     f" = {memory_limit / mib:.1f} MiB)", peak / memory_limit, 1.0),
    ("combined 10 x corpus / normal", f"{scale10['converter']:.3f} s / {combined['converter']:.3f} s",
     scale10["converter"] / combined["converter"], 12.0),
]
failed = False
for name, figures, ratio, limit in rows:
    verdict = "PASS" if ratio <= limit else "FAIL"
    failed |= verdict == "FAIL"
    print(f"{verdict}  {name}: {ratio:.2f} (limit {limit:g})   {figures}")
print(f"      for reference, cat 10 x corpus / normal: {scale10['cat'] / combined['cat']:.2f}")
if xml_count != source_count:
    print(f"FAIL  per-file run wrote {xml_count} XML files for {source_count} sources")
    failed = True
sys.exit(1 if failed else 0)
EOF
