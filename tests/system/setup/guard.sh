#!/usr/bin/env bash
# Every system file the CMake files name and every program the build and the
# tests start must come from a package that scripts/setup installs (or one
# those depend on), or from one that a new machine already has
# (preinstalled.txt).  A machine that has the package by hand would hide the
# fault: this finds it there too.
#   guard.sh SOURCE_DIR [SETUP_SCRIPT]
set -euo pipefail
src=$1
setup=${2:-$src/scripts/setup}
here=$(cd "$(dirname "$0")" && pwd)

# The words of the setup's package arrays (NAME=( ... )), comments dropped.
listed=$(awk '/^[A-Z_]+=\($/ {inside = 1; next}
              inside && /^\)/ {inside = 0}
              inside {sub(/#.*/, ""); print}' "$setup" | tr -s ' \t' '\n\n' | sed '/^$/d' | sort -u)
if [ -z "$listed" ]; then
  echo "no package arrays found in $setup" >&2
  exit 1
fi
preinstalled=$(sed 's/#.*//' "$here/preinstalled.txt" | tr -s ' \t' '\n\n' | sed '/^$/d' | sort -u)

# apt installs what the listed packages depend on, and a new machine has
# what its packages depend on.
# shellcheck disable=SC2086
allowed=$( { printf '%s\n' $listed $preinstalled
             apt-cache depends --recurse --no-recommends --no-suggests --no-conflicts \
               --no-breaks --no-replaces --no-enhances $listed $preinstalled 2>/dev/null |
               grep -v '^ ' | tr -d '<>'; } | sed 's/:.*//' | sort -u)

# The package that owns a file, trying the names usrmerge gives it too.
owner() {
  local f=$1 real candidates c out
  real=$(readlink -f "$f")
  candidates=("$f" "$real")
  for c in "$f" "$real"; do
    case $c in
      /usr/*) candidates+=("${c#/usr}") ;;
      /*) candidates+=("/usr$c") ;;
    esac
  done
  for c in "${candidates[@]}"; do
    if out=$(dpkg-query -S "$c" 2>/dev/null | grep -v '^diversion' | head -1) && [ -n "$out" ]; then
      echo "${out%%: *}" | tr -d ' ' | tr ',' '\n' | sed 's/:.*//'
      return 0
    fi
  done
  return 1
}

failures=0
check() {  # what path
  local what=$1 path=$2 pkgs p
  if ! pkgs=$(owner "$path"); then
    echo "FAIL $what: $path belongs to no installed package (run scripts/setup)"
    failures=$((failures + 1))
    return
  fi
  for p in $pkgs; do
    if grep -qxF "$p" <<<"$allowed"; then
      echo "ok   $what: $path ($p)"
      return
    fi
  done
  echo "FAIL $what: $path comes from $(echo $pkgs), which scripts/setup does not install" \
       "and a new machine does not have: add it to scripts/setup"
  failures=$((failures + 1))
}

# System files named in the CMake files.
files=$(find "$src" \( -path "$src/build*" -o -name .git -o -name node_modules \) -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) -print |
        xargs grep -ohE '(^|[ "(])/(usr|etc|bin|lib|opt|var)/[^ "();$]+' | sed 's/^[ "(]//' | sort -u)
for f in $files; do
  if [ ! -e "$f" ]; then
    echo "FAIL file: $f is missing (run scripts/setup)"
    failures=$((failures + 1))
  else
    check file "$f"
  fi
done

# Programs the build, the tests and the scripts start.
for prog in $(sed 's/#.*//' "$here/programs.txt"); do
  if ! path=$(command -v "$prog"); then
    echo "FAIL program: $prog is not installed (run scripts/setup)"
    failures=$((failures + 1))
  else
    check program "$path"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "$failures fault(s)"
  exit 1
fi
