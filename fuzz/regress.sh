#!/bin/sh
# Runs a fuzz target on its seeds and then for a fixed number of mutated
# inputs.  New inputs go to a scratch folder, never into the seeds.
# Usage: regress.sh TARGET SEEDS SCRATCH RUNS
set -eu
target=$1 seeds=$2 scratch=$3 runs=$4
rm -rf "$scratch"
mkdir -p "$scratch/new" "$scratch/crashes"
exec "$target" -runs="$runs" -seed=1 -print_final_stats=1 \
  -artifact_prefix="$scratch/crashes/" "$scratch/new" "$seeds"
