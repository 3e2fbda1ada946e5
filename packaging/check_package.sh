#!/usr/bin/env bash
# Checks a .deb of the suite the way a user meets it: unpacked into a
# temporary root, its tree (programs, window library, starter data, manual
# pages, launchers, icons, AppStream data) is checked, and the unpacked tibren
# runs on its own starter data, in a user data folder it seeds itself.
#   packaging/check_package.sh FILE.deb
set -euo pipefail
deb="$1"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
ok() { echo "ok: $*"; }

dpkg-deb -x "$deb" "$root/tree"
tree="$root/tree"

# The control fields: a maintainer of the package's own, no placeholder.
maintainer="$(dpkg-deb -f "$deb" Maintainer)"
case "$maintainer" in
  *@*.example\>|*@example.*|*.invalid\>|*@localhost*|"") fail "Maintainer is a placeholder: $maintainer" ;;
esac
if dpkg-deb -f "$deb" Homepage | grep -qi 'example\.'; then fail "Homepage is a placeholder"; fi

# The tree.
for f in usr/bin/tibren usr/bin/meldor usr/bin/fendu usr/bin/cardtool; do
  [ -x "$tree/$f" ] || fail "no program $f"
done
library="$(find "$tree/usr/lib" -name 'libplatform_window.so' -path '*/flashcards/*' | head -n 1)"
[ -n "$library" ] || fail "no window library under usr/lib/*/flashcards"
for f in SHORT.FRM LONG.FRM FOREIA01.PIN FOREIA02.PIN FOREIA03.YAL; do
  [ -s "$tree/usr/share/flashcards/data/$f" ] || fail "no starter data $f"
done
extra="$(find "$tree/usr/share/flashcards/data" -name '.*' | head -n 1)"
[ -z "$extra" ] || fail "not a data file in the starter data: ${extra#"$tree"}"
for f in copyright changelog.gz manual.md.gz README.md decisions.md.gz; do
  [ -s "$tree/usr/share/doc/flashcards/$f" ] || fail "no document $f"
done
# Debian Policy 12.3: documents over 4 kB compressed (the copyright file apart).
for f in $(find "$tree/usr/share/doc" -type f ! -name '*.gz' ! -name copyright -size +4k); do
  fail "not compressed: ${f#"$tree"}"
done
grep -q '\./dev' "$tree/usr/share/doc/flashcards/README.md" && fail "the README is the developers'"
for name in tibren-menu tibren-study meldor-menu fendu-menu; do
  [ -s "$tree/usr/share/flashcards/screenshots/$name.png" ] || fail "no screenshot $name.png"
done
for program in tibren meldor fendu; do
  desktop="$tree/usr/share/applications/org.flashcards.$program.desktop"
  [ -f "$desktop" ] || fail "no launcher for $program"
  grep -q '^Categories=Education;Languages;$' "$desktop" || fail "$program: categories"
  grep -q "^Exec=$program --user-data\$" "$desktop" || fail "$program: launcher command"
  if command -v desktop-file-validate >/dev/null; then
    out="$(desktop-file-validate "$desktop" 2>&1)" || fail "$program launcher: $out"
    [ -z "$out" ] || fail "$program launcher: $out"
  fi
  metainfo="$tree/usr/share/metainfo/org.flashcards.$program.metainfo.xml"
  appstreamcli validate --no-net --pedantic "$metainfo" >"$root/as.log" 2>&1 ||
    fail "$program AppStream data: $(cat "$root/as.log")"
  for size in 16 22 24 32 48 64 128 256; do
    icon="$tree/usr/share/icons/hicolor/${size}x$size/apps/org.flashcards.$program.png"
    [ -s "$icon" ] || { fail "no $size px icon for $program"; continue; }
    # A PNG of that size: the width and height of its IHDR.
    dims="$(od -An -tx1 -j16 -N8 "$icon" | tr -d ' \n')"
    [ "$dims" = "$(printf '%08x%08x' "$size" "$size")" ] || fail "$program icon $size: IHDR says $dims"
  done
  [ -s "$tree/usr/share/icons/hicolor/scalable/apps/org.flashcards.$program.svg" ] ||
    fail "no SVG icon for $program"
done
# TIBREN that remembers the answers: a launcher of its own beside the plain one.
desktop="$tree/usr/share/applications/org.flashcards.tibren-review.desktop"
[ -f "$desktop" ] || fail "no launcher for TIBREN (review)"
grep -q '^Exec=tibren --user-data --review$' "$desktop" || fail "TIBREN (review): launcher command"
if command -v desktop-file-validate >/dev/null; then
  out="$(desktop-file-validate "$desktop" 2>&1)" || fail "TIBREN (review) launcher: $out"
  [ -z "$out" ] || fail "TIBREN (review) launcher: $out"
fi
# TIBREN that says the words: a launcher of its own too.
desktop="$tree/usr/share/applications/org.flashcards.tibren-speak.desktop"
[ -f "$desktop" ] || fail "no launcher for TIBREN (spoken)"
grep -q '^Exec=tibren --user-data --speak$' "$desktop" || fail "TIBREN (spoken): launcher command"
if command -v desktop-file-validate >/dev/null; then
  out="$(desktop-file-validate "$desktop" 2>&1)" || fail "TIBREN (spoken) launcher: $out"
  [ -z "$out" ] || fail "TIBREN (spoken) launcher: $out"
fi
# The ready course and its launcher: TIBREN's review on the user's copy.
desktop="$tree/usr/share/applications/org.flashcards.tibren-course.desktop"
[ -f "$desktop" ] || fail "no launcher for the ready course"
grep -q '^Exec=tibren --course --review$' "$desktop" || fail "TIBREN (1,000 words): launcher command"
if command -v desktop-file-validate >/dev/null; then
  out="$(desktop-file-validate "$desktop" 2>&1)" || fail "TIBREN (1,000 words) launcher: $out"
  [ -z "$out" ] || fail "TIBREN (1,000 words) launcher: $out"
fi
for f in WORDSA01.PIN WORDSA01.YAL WORDSA01.WAD SHORT.FRM LONG.FRM HANZI.TXT ZUZO.SHU; do
  [ -s "$tree/usr/share/flashcards/course/$f" ] || fail "the ready course lacks $f"
done
for page in tibren meldor fendu cardtool; do
  man_page="$tree/usr/share/man/man1/$page.1.gz"
  [ -s "$man_page" ] || { fail "no manual page $page.1.gz"; continue; }
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$man_page" 2>&1 >/dev/null)"
  [ -z "$warnings" ] || fail "$page.1: $warnings"
done
[ $failures -eq 0 ] && ok "tree"

# The programs as installed.
export HOME="$root/home" XDG_DATA_HOME="$root/data" XDG_CONFIG_HOME="$root/config"
mkdir -p "$HOME"
# Each output is read whole before it is searched: grep -q leaves a pipe at its
# first match, and a program that then cannot write the rest says so and fails.
out="$("$tree/usr/bin/tibren" --version)" && grep -q '^tibren (flashcards) [0-9]' <<<"$out" ||
  fail "tibren --version"
out="$("$tree/usr/bin/tibren" --help)" && grep -q 'Alt+Enter' <<<"$out" || fail "tibren --help"
out="$("$tree/usr/bin/cardtool" --help)" && grep -q 'usage: cardtool' <<<"$out" || fail "cardtool --help"
run_tibren() {  # ARGS...: a headless run in the user data folder, past the title to Q
  "$tree/usr/bin/tibren" --user-data --headless --skip-title --keys q --trace "$root/trace.jsonl" "$@"
}
if run_tibren >"$root/run.log" 2>&1; then
  grep -q '"s":"Q   Quit' "$root/trace.jsonl" || fail "tibren did not reach its menu: $(cat "$root/run.log")"
  cmp -s "$XDG_DATA_HOME/flashcards/SHORT.FRM" "$tree/usr/share/flashcards/data/SHORT.FRM" ||
    fail "the user data folder was not seeded"
else
  fail "tibren on its starter data: $(cat "$root/run.log")"
fi
# A second start keeps the user's files as they are.
echo "mine" >"$XDG_DATA_HOME/flashcards/SHORT.FRM"
run_tibren >/dev/null 2>&1 || true
[ "$(cat "$XDG_DATA_HOME/flashcards/SHORT.FRM")" = "mine" ] || fail "a user's file was overwritten"
# The ready course: copied into a folder of the user's own at the first start,
# the installed one untouched; the review starts on its first lesson.
if "$tree/usr/bin/tibren" --course --review --headless --skip-title --keys q \
  --trace "$root/course.jsonl" >"$root/course.log" 2>&1; then
  cmp -s "$XDG_DATA_HOME/flashcards-course/WORDSA01.PIN" "$tree/usr/share/flashcards/course/WORDSA01.PIN" ||
    fail "the user's course folder was not seeded"
  grep -q '"s":"Q   Quit' "$root/course.jsonl" || fail "tibren --course did not reach its menu"
else
  fail "tibren --course: $(cat "$root/course.log")"
fi
# The window library is found from the moved tree: a window under SDL's dummy
# driver opens (exit 0), where a missing library would give "Graphics error".
if ! SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$tree/usr/bin/meldor" --dir "$root/work" \
  --skip-title --keys q >"$root/window.log" 2>&1; then
  fail "meldor's window: $(cat "$root/window.log")"
fi
[ $failures -eq 0 ] && ok "programs"

if command -v lintian >/dev/null; then
  # Quiet at every level, pedantic and informational tags included, apart from
  # the overrides (packaging/lintian-overrides) judged in docs/decisions.md.
  # Built without DEBEMAIL, the maintainer is this machine's login and host,
  # whose address lintian cannot take for a mail address: that verdict is on
  # the machine, not the package.
  suppress=()
  case "$maintainer" in
    "Flashcards packager <"*) suppress=(--suppress-tags bogus-mail-host,root-in-contact,malformed-contact) ;;
  esac
  lintian -I --pedantic "${suppress[@]}" --fail-on error,warning,info,pedantic "$deb" \
    >"$root/lintian.log" 2>&1 ||
    fail "lintian: $(cat "$root/lintian.log")"
  grep -v '^running with root privileges' "$root/lintian.log" | grep -q . &&
    fail "lintian: $(cat "$root/lintian.log")"
  [ $failures -eq 0 ] && ok "lintian"
fi

if [ $failures -ne 0 ]; then
  echo "$failures problems in $(basename "$deb")"
  exit 1
fi
echo "$(basename "$deb") $(du -k "$deb" | cut -f1) KiB: tree, programs and lintian clean"
