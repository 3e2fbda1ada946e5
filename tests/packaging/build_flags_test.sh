#!/bin/sh
# usage: build_flags_test.sh SOURCE PRESET_BUILD CMAKE
set -eu
source="$1" preset_build="$2" cmake="$3"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# As a distribution configures it: its own flags, no preset.
"$cmake" -S "$source" -B "$work" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=None \
  -DCMAKE_CXX_FLAGS="-O2 -g" >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log"; exit 1; }
if grep -q -- '-Werror' "$work/compile_commands.json"; then
  echo "FAIL: a build configured without a preset stops at warnings (-Werror)"
  exit 1
fi
grep -q -- '-Wall' "$work/compile_commands.json" || { echo "FAIL: no -Wall without a preset"; exit 1; }
if ! grep -q -- '-Werror' "$preset_build/compile_commands.json"; then
  echo "FAIL: the preset's build does not stop at warnings"
  exit 1
fi
echo "passed"
