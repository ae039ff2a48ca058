#!/usr/bin/env bash
# Continuous integration's fuzzing: builds both fuzz targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and fuzzes each for a minute, so that neither the build of the
# targets nor the code they reach can break unseen. A finding ends the run with libFuzzer's
# status and leaves the input as fuzz/crash-<sha1>.
#
# Usage: fuzz/run_ci.sh [BUILD_DIR] [SECONDS]   (defaults: build-fuzz in the repository, 60)
set -euo pipefail

source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$source_dir/build-fuzz}
seconds=${2:-60}

for target in vcard_fuzz standard_fuzz; do
    "$source_dir/fuzz/run_fuzz.sh" "$build_dir" "$seconds" "$target"
done
