#!/usr/bin/env python3
"""The three programs over the key scripts of same_runs.txt, each run in a
fresh copy of the starter data: its exit code, its trace and every file it
leaves, as SHA-256 digests, against same_runs.expected. A change that is to
keep every screen, trace and file as they were (a clean-up of the code) must
leave them all the same; a change of behaviour writes the file anew (--write)
and shows the runs it changed in its diff.

  same_runs.py BIN_DIR DATA_DIR [--write]
"""
import hashlib
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPTS = os.path.join(HERE, "same_runs.txt")
EXPECTED = os.path.join(HERE, "same_runs.expected")


def runs():
    for line in open(SCRIPTS, encoding="utf-8"):
        line = line.rstrip("\n")
        if not line or line.startswith("#"):
            continue
        head, keys = line.split(" -- ", 1)
        name, program, *args = head.split()
        yield name, program, args, keys


def digest(path):
    data = open(path, "rb").read()
    # A review log's lines begin with an id drawn afresh each run.
    if path.endswith(".review.tsv"):
        data = b"\n".join(line.split(b"\t", 1)[-1] for line in data.split(b"\n"))
    return hashlib.sha256(data).hexdigest()[:16]


def one_run(bin_dir, data_dir, name, program, args, keys):
    with tempfile.TemporaryDirectory() as work:
        folder = os.path.join(work, "data")
        shutil.copytree(data_dir, folder)
        trace = os.path.join(work, "trace.jsonl")
        command = [os.path.join(bin_dir, program), "--headless", "--dir", folder,
                   "--trace", trace, *args, "--keys", keys]
        code = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=120).returncode
        files = " ".join("%s=%s" % (n, digest(os.path.join(folder, n)))
                         for n in sorted(os.listdir(folder)) if not n.startswith("."))
        return "%s exit=%d trace=%s %s" % (name, code, digest(trace), files)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    bin_dir, data_dir = sys.argv[1], sys.argv[2]
    lines = [one_run(bin_dir, data_dir, *run) for run in runs()]
    if "--write" in sys.argv[3:]:
        open(EXPECTED, "w").write("\n".join(lines) + "\n")
        print("same_runs: %d runs written to %s" % (len(lines), EXPECTED))
        return
    expected = open(EXPECTED).read().splitlines()
    differ = [(e, a) for e, a in zip(expected, lines) if e != a]
    if len(expected) != len(lines):
        print("same_runs: %d runs expected, %d run" % (len(expected), len(lines)))
        sys.exit(1)
    for e, a in differ:
        print("expected: " + e + "\n     got: " + a)
    if differ:
        sys.exit("same_runs: %d of %d runs differ (same_runs.py --write after a change of "
                 "behaviour)" % (len(differ), len(lines)))
    print("same_runs: all %d runs the same" % len(lines))


if __name__ == "__main__":
    main()
