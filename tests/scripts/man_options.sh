#!/usr/bin/env bash
# A man page lists every option its program's --help lists, and no other.
# man_options.sh PROGRAM MANPAGE
set -euo pipefail
program=$1 page=$2
# Options as --help prints them: "--name" at the start of a line or after "[".
from_help=$("$program" --help | grep -oE '(^ +|\[)--[a-z][a-z-]*' | grep -oE -- '--[a-z-]+' | sort -u)
# Options as the page lists them: the tags of its paragraphs (.TP), in bold.
from_page=$(awk '/^\.TP/ {getline; print}' "$page" | grep -oE '^\.B[IR]? +\\-\\-[a-z\\-]+' |
  sed -E 's/^\.B[IR]? +//; s/\\-/-/g' | grep -vx -- '--help' | sort -u)
if [ "$from_help" != "$from_page" ]; then
  echo "options of $program --help and of $page differ:"
  diff <(echo "$from_help") <(echo "$from_page") || true
  exit 1
fi
echo "$(echo "$from_help" | wc -l) options agree"
