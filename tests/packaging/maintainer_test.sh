#!/bin/sh
# The .deb's maintainer from the environment, and the hint without an address.
# usage: maintainer_test.sh MAINTAINER_SCRIPT
set -eu
script="$1"
host="$(hostname -f 2>/dev/null || hostname)"
failures=0
check() {  # WHAT EXPECTED ACTUAL
  if [ "$2" != "$3" ]; then
    echo "FAIL: $1: expected \"$2\", got \"$3\""
    failures=$((failures + 1))
  fi
}
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run() { env -u DEBEMAIL -u EMAIL -u DEBFULLNAME -u SUDO_USER "$@"; }

check "DEBEMAIL" "Flashcards packager <a@example.org>" "$(run DEBEMAIL=a@example.org sh "$script" "$work")"
check "DEBEMAIL and DEBFULLNAME" "Ann Lee <a@example.org>" \
  "$(run DEBEMAIL=a@example.org DEBFULLNAME="Ann Lee" sh "$script" "$work")"
check "EMAIL alone" "Flashcards packager <e@example.org>" "$(run EMAIL=e@example.org sh "$script" "$work")"
check "DEBEMAIL with its name" "Ann <a@example.org>" "$(run "DEBEMAIL=Ann <a@example.org>" sh "$script" "$work")"
check "an address given: no hint" "" "$(run DEBEMAIL=a@example.org sh "$script" --hint "$work")"

hint="$(run sh "$script" --hint "$work")"
case "$hint" in
  *"DEBEMAIL=you@example.org"*"./dev package"*) ;;
  *) echo "FAIL: without an address the hint does not say how to give one: $hint"; failures=$((failures + 1)) ;;
esac
if [ "$(id -u)" -eq 0 ]; then
  check "root behind sudo" "Flashcards packager <alice@$host>" "$(run SUDO_USER=alice sh "$script" "$work")"
  chown nobody "$work"
  check "root in a checkout of another user" "Flashcards packager <nobody@$host>" "$(run sh "$script" "$work")"
  chown root "$work"
  check "root alone" "Flashcards packager <root@$host>" "$(run sh "$script" "$work")"
  case "$(run sh "$script" --hint "$work")" in
    *root-in-contact*) ;;
    *) echo "FAIL: the hint as root does not name root-in-contact"; failures=$((failures + 1)) ;;
  esac
else
  check "an ordinary user" "Flashcards packager <$(id -un)@$host>" "$(run SUDO_USER=alice sh "$script" "$work")"
fi
[ $failures -eq 0 ] || exit 1
echo "passed"
