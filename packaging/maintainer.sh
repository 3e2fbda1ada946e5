#!/bin/sh
# The .deb's maintainer, as Debian's tools name the one who builds a package:
# DEBFULLNAME and DEBEMAIL (else EMAIL). Without an address, the builder's
# login and host, which is no mail address: built as root, the login of the
# one behind sudo or the checkout's owner rather than root, so that bug
# reports do not go to root.
#
# usage: maintainer.sh CHECKOUT          the "Name <address>" of the package
#        maintainer.sh --hint CHECKOUT   how to give a real address (nothing
#                                        when one is given)
set -eu
hint=no
if [ "${1:-}" = "--hint" ]; then
  hint=yes
  shift
fi
checkout="${1:-.}"
address="${DEBEMAIL:-${EMAIL:-}}"
name="${DEBFULLNAME:-Flashcards packager}"

if [ -n "$address" ]; then
  [ $hint = yes ] && exit 0
  case "$address" in
    *"<"*) echo "$address" ;;
    *) echo "$name <$address>" ;;
  esac
  exit 0
fi

login="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  owner="$(stat -c %U "$checkout" 2>/dev/null || true)"
  if [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    login="$SUDO_USER"
  elif [ -n "$owner" ] && [ "$owner" != root ] && [ "$owner" != UNKNOWN ]; then
    login="$owner"
  fi
fi
host="$(hostname -f 2>/dev/null || hostname)"
maintainer="$name <$login@$host>"
if [ $hint = no ]; then
  echo "$maintainer"
  exit 0
fi
tags="bogus-mail-host"
[ "$login" = root ] && tags="$tags and root-in-contact"
cat <<TEXT
The package's maintainer is "$maintainer", a login and a host, not a mail
address: lintian's $tags come from it, and bug reports would be sent there.
Give your own and build again (the package then passes lintian whole):
  DEBEMAIL=you@example.org DEBFULLNAME="Your Name" ./dev package
TEXT
