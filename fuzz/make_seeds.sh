#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets from the starter data files:
#   fuzz/make_seeds.sh DATA_DIR
# DATA_DIR is the folder the build packs the starter data into
# (BUILD/samples/data). The seeds are whole files and slices of them, so that
# the fuzzer starts from records the programs really write.
set -euo pipefail
data="$1"
here="$(cd "$(dirname "$0")" && pwd)"
corpus="$here/corpus"
mkdir -p "$corpus/settings" "$corpus/character" "$corpus/lesson"

# The first COUNT records of FILE (records of SIZE bytes) as a seed.
slice() {  # FILE SIZE COUNT OUT
  head -c $(( $2 * $3 )) "$1" > "$4"
}

# The default settings records of TIBREN and MELDOR (narrow lines) and FENDU
# (wide), and variants with the other values the dialogs write.
settings() {  # OUT LETTER BACKGROUND WIDTH FORM CHARFILE LESSON GIVEN SELECT SOUND DELAY
  local out="$1"
  {
    printf "\\x$(printf %02x "$2")\\x00\\x$(printf %02x "$3")\\x00%s%s" "$4" "$5"
    printf "\\x$(printf %02x ${#6})%-15s" "$6"
    printf "\\x$(printf %02x ${#7})%-15s" "$7"
    printf "%s%s\\x$(printf %02x "${10}")" "$8" "$9"
    printf "\\x$(printf %02x $(( ${11} & 255 )))\\x$(printf %02x $(( ${11} >> 8 )))"
  } > "$out"
}
settings "$corpus/settings/tibren-default" 0 1 N S "SHORT.FRM      " "FOREIA01.PIN   " C E 1 500
settings "$corpus/settings/fendu-default" 0 1 W S "SHORT.FRM      " "FOREIA01.PIN   " C E 1 500
settings "$corpus/settings/long-red-slow" 1 4 W L "LONG.FRM " "FOREIA03.YAL   " R C 0 1000
settings "$corpus/settings/both-black-none" 0 0 N B "SHORT.FRM " "FOREIA02.PIN   " E R 1 0
settings "$corpus/settings/trainer-long" 1 1 N S "LONG.FRM     " "ABC     .PIN" C R 0 100
head -c 20 "$corpus/settings/tibren-default" > "$corpus/settings/short-record"

for form in SHORT LONG; do
  slice "$data/$form.FRM" 214 1 "$corpus/character/$form-header"
  slice "$data/$form.FRM" 214 4 "$corpus/character/$form-first3"
  slice "$data/$form.FRM" 214 9 "$corpus/character/$form-first8"
done
head -c 321 "$data/SHORT.FRM" > "$corpus/character/SHORT-torn"
# The last records of the file, without the header: the highest numbers.
tail -c $(( 214 * 5 )) "$data/LONG.FRM" > "$corpus/character/LONG-last5"

for lesson in "$data"/*.PIN "$data"/*.YAL; do
  name="$(basename "$lesson")"
  cp "$lesson" "$corpus/lesson/$name"
  slice "$lesson" 235 3 "$corpus/lesson/$name-first2"
done
slice "$data/FOREIA01.PIN" 235 1 "$corpus/lesson/header-only"
head -c 400 "$data/FOREIA02.PIN" > "$corpus/lesson/torn"
echo "seeds written to $corpus"

# Long seeds at the trainer's limits (69 screens, 189 characters) and one past
# each, made from the starter records with their numbers changed.
python3 - "$data" "$corpus" <<'PY'
import struct, sys
data, corpus = sys.argv[1], sys.argv[2]
chars = open(f"{data}/SHORT.FRM", "rb").read()
lesson = open(f"{data}/FOREIA01.PIN", "rb").read()
def records(blob, size):
    return [bytearray(blob[i:i + size]) for i in range(0, len(blob) - size + 1, size)]
c, l = records(chars, 214), records(lesson, 235)
def character_file(count):
    out = bytearray(c[0])
    for n in range(1, count + 1):
        r = bytearray(c[1 + (n - 1) % (len(c) - 1)])
        r[0:2] = struct.pack("<h", n)
        out += r
    return out
def lesson_file(screens, distinct):
    out = bytearray(l[0])
    for k in range(1, screens + 1):
        r = bytearray(l[1 + (k - 1) % (len(l) - 1)])
        r[0:2] = struct.pack("<h", k)
        if distinct:
            for slot in range(16):
                r[202 + 2 * slot:204 + 2 * slot] = struct.pack("<h", 1 + ((k - 1) * 16 + slot) % 200)
        out += r
    return out
for name, blob in [("character/long-189-characters", character_file(189)),
                   ("character/long-190-characters", character_file(190)),
                   ("lesson/long-69-screens", lesson_file(69, False)),
                   ("lesson/long-70-screens", lesson_file(70, False)),
                   ("lesson/long-192-characters", lesson_file(12, True))]:
    open(f"{corpus}/{name}", "wb").write(blob)
PY
