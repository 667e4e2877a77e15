#!/usr/bin/env bash
# The manual pages format without a warning, have their sections, and
# describe what the programs have: every setting the sources read, every
# directive and command mkissue --help lists; reader --help names the
# settings too.  The README is held to the same lists, so that it and the
# pages cannot drift apart.
#   check.sh SOURCE_DIR MKISSUE READER
set -uo pipefail
src=$1
mkissue=$2
reader=$3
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

if [ "$faults" -ne 0 ]; then
  echo "$faults fault(s)"
  exit 1
fi
echo "manual pages: ok (settings: $(echo $settings); commands: $(echo $commands); $(wc -w <<<"$directives") directives)"
