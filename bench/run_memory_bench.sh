#!/usr/bin/env bash
# Measures the peak resident set of tolvanex-convert on inputs whose records are large, in
# every reading (classic, --standard, --xcard) and both modes (--combined, --each), and checks
# the memory targets:
#   cards.vcf   1 GiB of real cards (the corpus concatenated)   <= 128 MiB
#   unclosed.vcf  1 GiB of small 2.1 cards after one never closed <= 128 MiB
#   cards.vcf on standard input, through a pipe (combined)     <= 128 MiB
#   one.vcf     a single card                                  <= 2 x the card's size
#   line.vcf    a single card of the same size, one long line  <= 2 x the card's size
#   nested.vcf  11 MiB of nested vCard 2.1 AGENT cards          <= 64 MiB
#               (chains of 1,000 cards)
#   deep.vcf    the same in one chain through the whole file    <= 64 MiB
#   cards.vcf x 2, --jobs 4: two such files, each built by a job  <= 128 MiB
#               of its own while the other is written
# The inputs are written by make_memory_inputs.py into bench/corpus/memory when it is missing
# (delete it to have it written anew), from bench/corpus/normal, which is written first when
# it is missing. The converter runs with its default number of jobs but for the last input.
#
# Usage: bench/run_memory_bench.sh [BUILD_DIR]
#   BUILD_DIR (or TOLVANEX_BUILD_DIR) as for run_benchmarks.sh; TOLVANEX_CARD_MIB sets the
#   size of the single card when the inputs are written (default 256). TOLVANEX_BASELINE
#   names an earlier tolvanex-convert, measured on the same row, side by side (its figures
#   pass or fail nothing).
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

baseline=${TOLVANEX_BASELINE:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvanex-memory.XXXXXX")
trap 'rm -rf "$work" "$work.peak" "$work.pair"' EXIT
# The second file of the pair: the same cards under another name, so that each gets a
# document of its own.
mkdir "$work.pair"
ln -s "$inputs/cards.vcf" "$work.pair/again.vcf"

# Prints the peak resident set, in bytes, of the converter run with the arguments; with
# piped set, the cards go to its standard input through a pipe.
peak_of() {
    if [[ -n $piped ]]; then
        cat "$piped" | /usr/bin/time -f '%M' -o "$work.peak" "$@" >/dev/null || true
    else
        /usr/bin/time -f '%M' -o "$work.peak" "$@" >/dev/null || true
    fi
    echo $(($(cat "$work.peak") * 1024))
}

mib=1048576
card_limit=$(($(stat -c %s "$inputs/one.vcf") * 2))
failed=0
printf '%-44s %12s %12s  %-6s %12s\n' "input, reading, mode" "peak MiB" "limit MiB" "result" \
    "${baseline:+baseline MiB}"
for input in cards unclosed stdin one line nested deep pair; do
    sources=("$inputs/$input.vcf")
    jobs=()
    modes=(combined each)
    piped=
    case $input in
        cards | unclosed) limit=$((128 * mib)) ;;
        stdin)
            limit=$((128 * mib))
            sources=(-)
            modes=(combined)
            piped=$inputs/cards.vcf
            ;;
        one | line) limit=$card_limit ;;
        nested | deep) limit=$((64 * mib)) ;;
        pair)
            limit=$((128 * mib))
            sources=("$inputs/cards.vcf" "$work.pair/again.vcf")
            jobs=(--jobs 4)
            ;;
    esac
    for reading in classic standard xcard; do
        for mode in "${modes[@]}"; do
            options=(--quiet "--$mode" --out "$work" "${jobs[@]}")
            [[ $reading == classic ]] || options+=("--$reading")
            rm -rf "${work:?}"/*
            peak=$(peak_of "$convert" "${options[@]}" "${sources[@]}")
            before=
            if [[ -n $baseline ]]; then
                rm -rf "${work:?}"/*
                before=$(peak_of "$baseline" "${options[@]}" "${sources[@]}")
            fi
            result=PASS
            if ((peak > limit)); then
                result=FAIL
                failed=1
            fi
            name="$input.vcf, $reading, $mode"
            [[ $input == pair ]] && name="cards.vcf x 2, --jobs 4, $reading, $mode"
            [[ $input == stdin ]] && name="cards.vcf on stdin, $reading, $mode"
            awk -v name="$name" -v peak="$peak" -v limit="$limit" -v mib="$mib" \
                -v result="$result" -v before="$before" \
                'BEGIN {
                    printf "%-44s %12.1f %12.1f  %-6s", name, peak / mib, limit / mib, result
                    if (before != "") printf " %12.1f", before / mib
                    printf "\n"
                }'
        done
    done
done
exit $failed
