#!/usr/bin/env bash
# The guard must notice a package missing from the setup's list even on a
# machine that has it: take the console fonts' package out of a copy of the
# setup and expect the guard to name the font and the package.
set -uo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
grep -q 'console-setup-linux' "$src/scripts/setup" || { echo "the setup lists no console-setup-linux"; exit 1; }
sed 's/console-setup-linux//' "$src/scripts/setup" > "$tmp/setup"
out=$(bash "$(dirname "$0")/guard.sh" "$src" "$tmp/setup")
rc=$?
echo "$out"
if [ "$rc" -eq 0 ]; then
  echo "the guard passed a setup without console-setup-linux"
  exit 1
fi
grep -q '^FAIL file: /usr/share/consolefonts/Uni2-VGA8.psf.gz comes from console-setup-linux' <<<"$out" ||
  { echo "the guard did not name the font and its package"; exit 1; }
