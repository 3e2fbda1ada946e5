#!/bin/sh
# usage: install_tree_test.sh BUILD CMAKE
set -eu
build="$1" cmake="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"
[ -f "$prefix/share/doc/flashcards/README.md" ] || { echo "FAIL: nothing installed"; exit 1; }
if [ -e "$prefix/share/lintian" ]; then
  echo "FAIL: cmake --install put lintian's overrides under its prefix:"
  find "$prefix/share/lintian"
  exit 1
fi
echo "passed"
