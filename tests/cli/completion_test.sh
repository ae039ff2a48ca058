#!/usr/bin/env bash
# The bash completion of tolvanex-convert: --ext offers extensions, never the files of the
# current folder, and '*' comes quoted; the options are offered by their beginnings; --format
# offers the formats that the installed program lists, its stylesheets found from its own
# folder.
#
# Usage: completion_test.sh COMPLETION_FILE PROGRAM STYLESHEET_FOLDER
# Exits 77 (skipped) when bash-completion is missing.
set -euo pipefail

completion=$1
program=$2
stylesheets=$3
helpers=/usr/share/bash-completion/bash_completion
[ -r "$helpers" ] || exit 77
# shellcheck source=/dev/null
source "$helpers"
# shellcheck source=/dev/null
source "$completion"

work=$(mktemp -d "${TMPDIR:-/tmp}/tolvanex-completion.XXXXXX")
trap 'rm -rf "$work"' EXIT
# An installation under a prefix of its own, found on the PATH.
mkdir -p "$work/prefix/bin" "$work/prefix/share/tolvanex/formats" "$work/here"
cp "$program" "$work/prefix/bin/tolvanex-convert"
cp "$stylesheets"/*.xsl "$work/prefix/share/tolvanex/formats/"
PATH="$work/prefix/bin:$PATH"
cd "$work/here"
touch a.vcf notes.txt

# The candidates offered for the command line, cut into the words that follow it as bash cuts
# it (at spaces and at "="), the last one being completed, on one line.
candidates() {
    COMP_LINE=$1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    # compopt only works inside a real completion; what it would change is not checked.
    # Called as bash calls it: with the command, the word completed and the one before.
    _tolvanex_convert "$1" "${!#}" "${@: -2:1}" 2>/dev/null || true
    printf '%s\n' "${COMPREPLY[*]-}"
}

failed=0
check() {
    local expected=$1 line=$2
    shift
    local got
    got=$(candidates "$@")
    if [ "$got" != "$expected" ]; then
        echo "completing '$line': got [$got], expected [$expected]" >&2
        failed=1
    fi
}

check "vcf vcard txt '*'" "tolvanex-convert --ext " tolvanex-convert --ext ""
check "vcf vcard txt '*'" "tolvanex-convert --ext=" tolvanex-convert --ext = ""
check "vcf vcard" "tolvanex-convert -x v" tolvanex-convert -x v
check "--files0-from=" "tolvanex-convert --fi" tolvanex-convert --fi
check "a.vcf" "tolvanex-convert " tolvanex-convert ""
check "snom spreadsheet" "tolvanex-convert -f s" tolvanex-convert -f s
check "yealink" "tolvanex-convert --format=y" tolvanex-convert --format = y
exit "$failed"
