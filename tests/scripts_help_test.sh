#!/usr/bin/env bash
# scripts/setup and scripts/check_packages: --help prints the usage on standard output and
# succeeds, doing nothing else; an unknown option prints it on standard error, status 2.
#
# Usage: scripts_help_test.sh SCRIPTS_FOLDER
set -uo pipefail

scripts=$1
err=$(mktemp "${TMPDIR:-/tmp}/tolvanex-help.XXXXXX")
trap 'rm -f "$err"' EXIT

failed=0
fail() {
    echo "$*" >&2
    failed=1
}

# script, its usage line
while read -r script synopsis; do
    out=$("$scripts/$script" --help 2>"$err")
    status=$?
    [ "$status" -eq 0 ] || fail "$script --help: status $status"
    [ ! -s "$err" ] || fail "$script --help: standard error: $(cat "$err")"
    grep -qxF "  scripts/$script $synopsis" <<<"$out" || fail "$script --help: no usage: $out"

    out=$("$scripts/$script" --no-such-option 2>"$err")
    status=$?
    [ "$status" -eq 2 ] || fail "$script --no-such-option: status $status"
    [ -z "$out" ] || fail "$script --no-such-option: standard output: $out"
    grep -qxF "  scripts/$script $synopsis" "$err" || fail "$script --no-such-option: no usage"
done <<'SCRIPTS'
setup [--with GROUP]... [--all] [--no-build] [BUILD_DIR] [extra CMake options...]
check_packages [BUILD_DIR] [--fresh-root ROOT]
SCRIPTS
exit "$failed"
