# shellcheck shell=bash
# Shared by the benchmark scripts: sourced, never run. Sets bench_dir and source_dir.
bench_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_dir=$(dirname "$bench_dir")

# Stops with status 2 when one of the tools is missing.
require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null; then
            echo "$(basename "$0"): $tool is missing (scripts/setup --with bench installs it)" >&2
            exit 2
        fi
    done
}

# Configures BUILD_DIR as a Release build with the benchmarks when it has no CMake cache yet
# (further arguments are extra CMake options), and warns when it is not a plain Release
# build, whose figures would not compare.
prepare_build() {
    local build_dir=$1
    shift
    if [[ ! -f $build_dir/CMakeCache.txt ]]; then
        cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
            -DTOLVANEX_BUILD_BENCH=ON -DTOLVANEX_BUILD_TESTS=OFF "$@"
    fi
    if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build_dir/CMakeCache.txt" ||
        grep -q '^TOLVANEX_SANITIZE:BOOL=ON$' "$build_dir/CMakeCache.txt"; then
        echo "warning: $build_dir is not a plain Release build; the figures will not be comparable" >&2
    fi
}

# Stops with status 2 when BUILD_DIR was configured without the benchmark programs.
require_bench_build() {
    if ! grep -q '^TOLVANEX_BUILD_BENCH:BOOL=ON$' "$1/CMakeCache.txt"; then
        echo "$(basename "$0"): $1 is configured without -DTOLVANEX_BUILD_BENCH=ON" >&2
        exit 2
    fi
}

# Writes FOLDER with GENERATOR (a script in bench/, given --out and the further arguments)
# when it is missing, whole or not at all, so an interrupted run is not taken for done.
make_data() {
    local folder=$1 generator=$2
    shift 2
    if [[ ! -d $folder ]]; then
        rm -rf "$folder.partial"
        python3 "$bench_dir/$generator" --out "$folder.partial" "$@"
        mv "$folder.partial" "$folder"
    fi
}
