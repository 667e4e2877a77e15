#!/bin/sh
# Writes the built-in terminal descriptions the reader falls back on when the
# machine's terminal database lacks TERM: each named entry as this machine's
# infocmp gives it, cut down to the capabilities the terminal back end asks
# for (the names it passes to String, Template, Flag and Number in SOURCE).
#   builtin-terminfo.sh OUTPUT SOURCE NAME...
set -eu
out=$1 source=$2
shift 2
wanted=$(grep -oE '(String|Template|Flag|Number)\("[A-Za-z0-9_]+"\)' "$source" |
         sed 's/.*("\(.*\)")/\1/' | sort -u | tr '\n' ' ')
[ -n "$wanted" ] || { echo "builtin-terminfo.sh: no capabilities named in $source" >&2; exit 1; }
tmp="$out.tmp"
{
  echo "// Made at build time from this machine's terminfo by builtin-terminfo.sh."
  for name in "$@"; do
    if ! entry=$(infocmp -1 "$name" 2>/dev/null); then
      echo "builtin-terminfo.sh: this machine's terminfo has no $name (ncurses-base)" >&2
      exit 1
    fi
    printf '{"%s", {\n' "$name"
    # One capability a line: "<tab>name,", "<tab>name#number," or
    # "<tab>name=value,"; the value stays in terminfo's escapes.
    printf '%s\n' "$entry" | awk -v wanted=" $wanted " '
      /^\t/ {
        cap = substr($0, 2); sub(/,$/, "", cap)
        key = cap; sub(/[=#].*/, "", key)
        if (index(wanted, " " key " ") != 0) print cap
      }' | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' -e 's/^/  "/' -e 's/$/",/'
    echo "  nullptr}},"
  done
} > "$tmp"
mv "$tmp" "$out"
