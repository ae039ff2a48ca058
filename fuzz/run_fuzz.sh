#!/usr/bin/env bash
# Builds a fuzz target with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and fuzzes
# it for a given time: vcard_fuzz (the vCard reader and the contact record builder) or
# standard_fuzz (the standard reading, its contact records and xCard).
#
# Usage: fuzz/run_fuzz.sh [BUILD_DIR] [SECONDS] [TARGET]
#   BUILD_DIR  default build-fuzz in the repository (a build of its own: every target in it is
#              built with the sanitizers)
#   SECONDS    default 600
#   TARGET     default vcard_fuzz; standard_fuzz uses standard.dict, its own corpus folder
#              fuzz/corpus-standard and the golden files of the standard reading as seeds
#
# What it runs, with SRC the repository:
#   CC=clang CXX=clang++ cmake -S SRC -B BUILD_DIR -G Ninja -DCMAKE_BUILD_TYPE=Release \
#       -DTOLVANEX_BUILD_FUZZ=ON -DTOLVANEX_SANITIZE=ON \
#       -DTOLVANEX_BUILD_WINDOW=OFF -DTOLVANEX_BUILD_TESTS=OFF
#   cmake --build BUILD_DIR --target TARGET -j2
#   BUILD_DIR/fuzz/TARGET -max_total_time=SECONDS -dict=SRC/fuzz/vcard.dict \
#       -artifact_prefix=SRC/fuzz/ SRC/fuzz/corpus SRC/fuzz/seeds
#
# Inputs that find new coverage collect in fuzz/corpus/ and are used again next time; an
# input that crashes or breaks a checked contract is saved as fuzz/crash-<sha1> (both are
# ignored by git). Replay one with: BUILD_DIR/fuzz/vcard_fuzz fuzz/crash-<sha1>
# The exit status is libFuzzer's: 0 when the time ran out without a finding.
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$source_dir/build-fuzz}
seconds=${2:-600}
target=${3:-vcard_fuzz}

CC=clang CXX=clang++ cmake -S "$source_dir" -B "$build_dir" -G Ninja \
    -DCMAKE_BUILD_TYPE=Release \
    -DTOLVANEX_BUILD_FUZZ=ON -DTOLVANEX_SANITIZE=ON \
    -DTOLVANEX_BUILD_WINDOW=OFF -DTOLVANEX_BUILD_TESTS=OFF
cmake --build "$build_dir" --target "$target" -j2

if [ "$target" = standard_fuzz ]; then
    dictionary=$source_dir/fuzz/standard.dict
    corpus=$source_dir/fuzz/corpus-standard
    seeds=("$source_dir/fuzz/seeds" "$source_dir/tests/data/standard")
else
    dictionary=$source_dir/fuzz/vcard.dict
    corpus=$source_dir/fuzz/corpus
    seeds=("$source_dir/fuzz/seeds")
fi
mkdir -p "$corpus"
exec "$build_dir/fuzz/$target" \
    -max_total_time="$seconds" \
    -dict="$dictionary" \
    -artifact_prefix="$source_dir/fuzz/" \
    "$corpus" "${seeds[@]}"
