#!/usr/bin/env bash
# The manual pages format without a warning, have their sections, and
# describe what the programs have: every setting the sources read, every
# directive and command mkissue --help lists; reader --help names the
# settings too.  The README is held to the same lists, so that it and the
# pages cannot drift apart, and both to what the reader does where they
# describe its program search.
#   check.sh SOURCE_DIR MKISSUE READER
set -uo pipefail
src=$1
mkissue=$(readlink -f "$2")
reader=$(readlink -f "$3")
man=$src/man
faults=0
fault() { echo "FAIL $*"; faults=$((faults + 1)); }

for page in "$man"/*.[1-9]; do
  for device in utf8 ascii; do
    warnings=$(groff -ww -z -man -T"$device" "$page" 2>&1)
    [ -z "$warnings" ] || fault "$page (-T$device): $warnings"
  done
  for section in NAME SYNOPSIS DESCRIPTION "EXIT STATUS" EXAMPLES "SEE ALSO"; do
    grep -q "^\.SH \"\?$section\"\?$" "$page" || fault "$page has no $section section"
  done
done
version=$("$reader" --version | sed 's/^reader //')
for page in "$man"/*.[1-9]; do
  grep -q "^\.TH .* \"magazine $version\" " "$page" || fault "$page does not carry the version $version"
done
grep -q '^\.SH KEYS$' "$man/reader.1" || fault "reader.1 has no KEYS section"
for page in reader.1 linedemo.6; do
  grep -q '^\.SH ENVIRONMENT$' "$man/$page" || fault "$page has no ENVIRONMENT section"
done

# Each setting: in the ENVIRONMENT of its program's page, and in the README.
settings=$(grep -rhoE 'Setting\("[A-Z0-9_]+"\)' "$src/src" "$src/tools" | sed 's/Setting("\(.*\)")/\1/' | sort -u)
[ -n "$settings" ] || fault "no settings found in the sources"
for s in $settings; do
  case $s in LINEDEMO_*) page=linedemo.6 ;; *) page=reader.1 ;; esac
  sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' "$man/$page" | grep -qx "\.B $s" ||
    fault "$page does not describe the setting $s"
  grep -q "\`$s\`" "$src/README.md" || fault "README.md does not describe the setting $s"
done
usage=$("$reader" --help) || fault "reader --help failed"
for s in $settings; do
  case $s in READER_*) grep -q "$s" <<<"$usage" || fault "reader --help does not name $s" ;; esac
done

# mkissue: its commands and the directives of the source format.
help=$("$mkissue" --help) || fault "mkissue --help failed"
commands=$(sed -n 's/^\(usage:\|      \) mkissue \([a-z][a-z-]*\).*/\2/p' <<<"$help" | sort -u)
[ -n "$commands" ] || fault "no commands in mkissue --help"
for c in $commands; do
  grep -q "^\.B mkissue $c$" "$man/mkissue.1" || fault "mkissue.1 has no $c in its synopsis"
  grep -q "mkissue $c" "$src/README.md" || fault "README.md does not show mkissue $c"
done
directives=$(grep -oE '^  @[a-z#@-]+' <<<"$help" | sed 's/^  //' | sort -u)
[ -n "$directives" ] || fault "no directives in mkissue --help"
# The page's list: the tag lines of its .TP paragraphs.
tags=$(awk 'tag {print; tag = 0} /^\.TP/ {tag = 1}' "$man/mkissue.1")
for d in $directives; do
  grep -qE "^\.B[RI]? \"?$d( |\"|$)" <<<"$tags" || fault "mkissue.1 does not describe $d"
  grep -qF "| \`$d" "$src/README.md" || fault "README.md does not describe $d"
done

# The program search, as the reader does it and as both texts tell it: X runs
# a program from a PATH folder that drive C: cannot name (outside
# READER_DRIVE_C), which then is a drive of its own.  What the reader does
# decides which of the two statements the page and the README must make.
work=$(mktemp -d)
sock=manpages-$$
trap 'tmux -L "$sock" kill-server 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/outside"
printf '#!/bin/sh\necho RAN FROM OUTSIDE DRIVE C\n' >"$work/outside/hello"
chmod 755 "$work/outside/hello"
printf '@title Search\n[X:hello]Run hello\n' >"$work/c/issue.txt"
"$mkissue" build "$work/c/issue.txt" -o "$work/c/issue.img" 2>/dev/null || fault "mkissue build of the search issue failed"
tmux -L "$sock" -f /dev/null new-session -d -x 80 -y 25 \
  "cd $work/c && env READER_ISSUE=issue.img READER_DRIVE_C=$work/c PATH=$work/outside $reader; /bin/sleep 60"
shown() {
  local i
  for i in $(seq 100); do
    tmux -L "$sock" capture-pane -p -t 0 2>/dev/null | grep -qF "$1" && return 0
    sleep 0.1
  done
  return 1
}
runs_outside=no
if shown "Run hello"; then
  tmux -L "$sock" send-keys -t 0 x
  shown "RAN FROM OUTSIDE DRIVE C" && runs_outside=yes
else
  fault "the reader did not show the search issue"
fi
tmux -L "$sock" kill-server 2>/dev/null
page_text=$(groff -man -Tutf8 -P-cbou -rLL=10000n -rHY=0 "$man/reader.1" 2>/dev/null | tr -s ' \n' '  ')
readme_text=$(tr -s ' \n' '  ' <"$src/README.md")
outside="searched as a drive of its own"
within="only folders within drive C: are searched"
for text in page_text readme_text; do
  name=${text%_text}
  [ "$name" = page ] && name=reader.1 || name=README.md
  if [ "$runs_outside" = yes ]; then
    grep -qF "$outside" <<<"${!text}" ||
      fault "$name does not say that a folder drive C: cannot name is $outside; the reader runs a program from one"
    ! grep -qiF "$within" <<<"${!text}" ||
      fault "$name says $within; the reader runs a program from outside drive C:"
  else
    grep -qiF "$within" <<<"${!text}" ||
      fault "$name does not say $within; the reader does not run a program from outside drive C:"
    ! grep -qF "$outside" <<<"${!text}" ||
      fault "$name says a folder outside drive C: is $outside; the reader does not run a program from one"
  fi
done

if [ "$faults" -ne 0 ]; then
  echo "$faults fault(s)"
  exit 1
fi
echo "manual pages: ok (settings: $(echo $settings); commands: $(echo $commands); $(wc -w <<<"$directives") directives; program search outside drive C: $runs_outside)"
