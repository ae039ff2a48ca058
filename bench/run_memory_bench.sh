#!/usr/bin/env bash
# Measures the peak resident set of tolvanex-convert on inputs whose records are large, in
# every reading (classic, --standard, --xcard) and both modes (--combined, --each), and checks
# the memory targets:
#   cards.vcf   1 GiB of real cards (the corpus concatenated)   <= 128 MiB
#   one.vcf     a single card                                  <= 2 x the card's size
#   nested.vcf  11 MiB of nested vCard 2.1 AGENT cards          <= 64 MiB
#               (chains of 1,000 cards)
#   deep.vcf    the same in one chain through the whole file    <= 64 MiB
# The inputs are written by make_memory_inputs.py into bench/corpus/memory when it is missing
# (delete it to have it written anew), from bench/corpus/normal, which is written first when
# it is missing. The converter runs with its default number of jobs.
#
# Usage: bench/run_memory_bench.sh [BUILD_DIR]
#   BUILD_DIR (or TOLVANEX_BUILD_DIR) as for run_benchmarks.sh; TOLVANEX_CARD_MIB sets the
#   size of the single card when the inputs are written (default 256).
# Needs GNU time (/usr/bin/time), awk and python3. The exit status is 0 when every target is met,
# 1 when one is missed.
set -euo pipefail

# shellcheck source=bench/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
build_dir=${1:-${TOLVANEX_BUILD_DIR:-$source_dir/build}}

require_tools /usr/bin/time python3
prepare_build "$build_dir" -DTOLVANEX_BUILD_WINDOW=OFF
cmake --build "$build_dir" --target tolvanex-convert -j2
convert=$build_dir/cli/tolvanex-convert

make_data "$bench_dir/corpus/normal" generate_corpus.py
make_data "$bench_dir/corpus/memory" make_memory_inputs.py \
    --corpus "$bench_dir/corpus/normal" --card-mib "${TOLVANEX_CARD_MIB:-256}"
inputs=$(realpath "$bench_dir/corpus/memory")

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvanex-memory.XXXXXX")
trap 'rm -rf "$work" "$work.peak"' EXIT

mib=1048576
card_limit=$(($(stat -c %s "$inputs/one.vcf") * 2))
failed=0
printf '%-44s %12s %12s  %s\n' "input, reading, mode" "peak MiB" "limit MiB" "result"
for input in cards one nested deep; do
    case $input in
        cards) limit=$((128 * mib)) ;;
        one) limit=$card_limit ;;
        nested | deep) limit=$((64 * mib)) ;;
    esac
    for reading in classic standard xcard; do
        for mode in combined each; do
            options=(--quiet "--$mode" --out "$work")
            [[ $reading == classic ]] || options+=("--$reading")
            rm -rf "$work"/*
            /usr/bin/time -f '%M' -o "$work.peak" \
                "$convert" "${options[@]}" "$inputs/$input.vcf" >/dev/null || true
            peak=$(($(cat "$work.peak") * 1024))
            result=PASS
            if ((peak > limit)); then
                result=FAIL
                failed=1
            fi
            awk -v name="$input.vcf, $reading, $mode" -v peak="$peak" -v limit="$limit" \
                -v mib="$mib" -v result="$result" \
                'BEGIN { printf "%-44s %12.1f %12.1f  %s\n", name, peak / mib, limit / mib, result }'
        done
    done
done
exit $failed
