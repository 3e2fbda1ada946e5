"""The suite's programs on the devices of a Lab: what each run saves, and the
checks every device must pass once they have settled."""

import os
import re
import subprocess

QUESTION = "select  correct answer  or  Quit"
LOG = "FOREIA01.PIN.review.tsv"
CONFLICT = re.compile(r"\.sync-conflict-|\(conflicted copy ")
# Files that are one device's own: Syncthing's marker, the folder's lock, a
# save's copy, Syncthing's temporary files, the review checkpoint.
OWN = re.compile(r"^(\.stfolder|\.ZUZO\.LCK|\.stversions)$|\.tmp-[0-9a-f]{6}$|^\.syncthing\..*\.tmp$|"
                 r"\.review\.checkpoint$")


class Programs:
    def __init__(self, bin_dir, cardtool, sources):
        self.bin_dir = bin_dir
        self.cardtool = cardtool
        self.sources = sources
        self.failures = []  # what did not end as it should

    def _run(self, device, args, what, limit_s=120):
        done = subprocess.run(args, cwd=device.folder, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=limit_s)
        if done.returncode != 0:
            self.failures.append("%s on %s ended with %d: %s" % (
                what, device.name, done.returncode, done.stdout.decode(errors="replace")[-500:]))
        return done

    def _trace(self, device, name):
        return os.path.join(device.lab.root, "%s-%s.trace" % (device.name, name))

    def fendu_save(self, device, number, own_files=False):
        """FENDU adds character `number` (with own_files, FENDU --device: the
        save also kept in the device's own file); False when it said the save
        failed."""
        trace = self._trace(device, "fendu-%d" % number)
        self._run(device, [os.path.join(self.bin_dir, "fendu"), "--headless", "--trace", trace,
                           "--keys", " AN%d\\rYQSQ" % number] +
                  (["--device", device.name] if own_files else []), "FENDU")
        return "DISK PROBLEMS" not in open(trace).read()

    def meldor_save(self, device, number):
        """MELDOR adds screen `number` to FOREIA01.PIN; False when it said it failed."""
        trace = self._trace(device, "meldor-%d" % number)
        self._run(device, [os.path.join(self.bin_dir, "meldor"), "--headless", "--trace", trace,
                           "--keys", "tAS%d\\rxQSQ" % number], "MELDOR")
        text = open(trace).read()
        return "Writing to screen: " in text and "could not write file" not in text

    def tibren_answer(self, device, day, seed, own_files=False):
        """TIBREN --review takes a test on `day` (1..28 of January 2027) (with
        own_files, --device: its answers in the device's own log file): the
        number of answers it logged."""
        trace = self._trace(device, "tibren-%d-%d" % (day, seed))
        # More keys than any test asks for: the rest are refused at the menu.
        keys = "B" + "1" * 80 + "N" * 20 + "Q"
        self._run(device, [os.path.join(self.bin_dir, "tibren"), "--review", "--one-lesson",
                           "--review-clock",
                           "2027-01-%02dT09:00:00Z" % day, "--headless", "--skip-title",
                           "--seed", str(seed), "--keys", keys, "--trace", trace] +
                  (["--device", device.name] if own_files else []), "TIBREN")
        return open(trace).read().count(QUESTION)

    def words(self, device, name):
        """cardtool words makes lesson NAME01.PIN (characters in files of its own)."""
        self._run(device, [self.cardtool, "words", os.path.join(self.sources, "words.txt"),
                           "--name", name, "--short", name + ".FRM", "--long", name + "L.FRM",
                           "--hanzi", name + ".TXT",
                           "--strokes", os.path.join(self.sources, "strokes"),
                           "--dictionary", os.path.join(self.sources, "dict.u8"),
                           "--frequency", os.path.join(self.sources, "freq.txt")],
                  "cardtool words")

    def tool(self, device, *args):
        return self._run(device, [self.cardtool] + list(args), "cardtool " + args[0])

    def numbers(self, device, name):
        """The record numbers of a character or lesson file, header left out."""
        with open(os.path.join(device.folder, name), "rb") as f:
            data = f.read()
        size = 235 if not name.upper().endswith(".FRM") else 214
        return [int.from_bytes(data[at:at + 2], "little", signed=True)
                for at in range(size, len(data) - size + 1, size)]

    def merge_all(self, device):
        """Folds every conflict copy on `device` into its file; the files merged."""
        merged = set()
        for name in sorted(os.listdir(device.folder)):
            if not CONFLICT.search(name) or name.startswith(".syncthing."):
                continue  # Syncthing's own files of a copy on its way are not copies yet
            original = original_of(name)
            if original in merged or not os.path.exists(os.path.join(device.folder, original)):
                continue
            merged.add(original)
            self.tool(device, "merge", original, "--remove-copies")
        return merged


def original_of(copy):
    """SHORT.sync-conflict-20270103-152153-MBSIVTD.FRM -> SHORT.FRM"""
    match = re.match(r"^(.*)\.sync-conflict-[0-9]{8}-[0-9]{6}-[A-Z0-9]+(\.[^.]*)?$", copy)
    if match:
        return match.group(1) + (match.group(2) or "")
    match = re.match(r"^(.*) \(conflicted copy [^)]*\)(\.[^.]*)?$", copy)
    return match.group(1) + (match.group(2) or "") if match else copy


def shared_files(device):
    """Every file of the folder that is shared, with its bytes."""
    files = {}
    for name in sorted(os.listdir(device.folder)):
        path = os.path.join(device.folder, name)
        if OWN.search(name) or not os.path.isfile(path):
            continue
        with open(path, "rb") as f:
            files[name] = f.read()
    return files


def log_ids(device, lesson="FOREIA01.PIN"):
    """The ids of the answers in the review log of `lesson` (of every lesson
    with None), its devices' files and copies too."""
    ids = set()
    for name in os.listdir(device.folder):
        if name.startswith(lesson + ".review" if lesson else "") and ".review" in name \
                and name.endswith(".tsv"):
            with open(os.path.join(device.folder, name), errors="replace") as f:
                for line in f:
                    field = line.split("\t")[0]
                    if re.fullmatch(r"[0-9a-f]{16}", field):
                        ids.add(field)
    return ids
