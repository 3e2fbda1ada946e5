#!/usr/bin/env python3
"""The page's dictionary: the open data the data tool reads for `lookup` and
`words`, copied into the site's dictionary/ folder, which the page fetches
only when its lookup box is first used.

The hanzi package's files go as they are. Of hanzi-writer-data, one JSON file
a character (32 MB), the data tool reads only the "medians" of each and the
strokes marked as its radical ("radStrokes"): they go into one file,
medians.txt, a line a character ("CHARACTER<TAB>JSON", the JSON an object
with those two alone, 6.7 MB), which the page writes back as the folder of
CHARACTER.json files the tool reads. The data's licences go
beside them (LICENCE.TXT, and each package's own licence file), and
files.json lists what the page fetches, with their length in all (for the
progress) and a version of their contents (the page keeps the files it
fetched under it, and fetches them again for another).

usage: dictionary_files.py DATA_FOLDER SITE_DICTIONARY_FOLDER LICENCE.TXT
"""
import hashlib
import json
import os
import shutil
import sys

HANZI_FILES = ["cedict_ts.u8.js", "frequencyjunda.txt.js", "leidenfreqdata.txt.js",
               "cjk-decomp.txt.js", "radicalListWithMeaning.js"]
# What the data tool reads of a stroke file: the strokes' medians, and the
# strokes marked as the character's radical.
KEPT = ["medians", "radStrokes"]
LICENCE_FILES = [("hanzi-writer-data/ARPHICPL.TXT", "ARPHICPL.TXT"),
                 ("hanzi/LICENSE.txt", "hanzi-LICENSE.txt")]


def medians_text(folder):
    lines = []
    for name in sorted(os.listdir(folder)):
        if not name.endswith(".json") or name == "package.json":
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            data = json.load(f)
        if not isinstance(data, dict) or "medians" not in data:
            continue
        character = name[:-len(".json")]
        if "\t" in character or "\n" in character:
            continue
        kept = {key: data[key] for key in KEPT if key in data}
        lines.append(character + "\t" + json.dumps(kept, separators=(",", ":")))
    return "\n".join(lines) + "\n"


def main():
    data, dest, licence = sys.argv[1:4]
    work = dest + ".tmp"
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for name in HANZI_FILES:
        shutil.copyfile(os.path.join(data, "hanzi", "lib", "data", name), os.path.join(work, name))
    with open(os.path.join(work, "medians.txt"), "w", encoding="utf-8") as f:
        f.write(medians_text(os.path.join(data, "hanzi-writer-data")))
    shutil.copyfile(licence, os.path.join(work, "LICENCE.TXT"))
    for source, name in LICENCE_FILES:
        shutil.copyfile(os.path.join(data, source), os.path.join(work, name))
    fetched = HANZI_FILES + ["medians.txt"]
    digest = hashlib.sha256()
    for name in fetched:
        with open(os.path.join(work, name), "rb") as f:
            digest.update(name.encode() + b"\0" + hashlib.sha256(f.read()).digest())
    with open(os.path.join(work, "files.json"), "w") as f:
        json.dump({"version": digest.hexdigest()[:16], "files": fetched,
                   "bytes": sum(os.path.getsize(os.path.join(work, n)) for n in fetched)}, f)
        f.write("\n")
    # In place whole, so that a build cut short leaves no half a dictionary.
    shutil.rmtree(dest, ignore_errors=True)
    os.rename(work, dest)


if __name__ == "__main__":
    main()
