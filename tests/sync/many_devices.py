"""Many devices (ten unless told) kept in step by as many Syncthing instances
on this machine, each answering reviews of one course with TIBREN --review and
saving characters with FENDU, all at once, round after round; after each round
the devices settle and one of them merges the conflict copies. At the end every
device must hold the same files: every answer of every device once, every
character once, the same schedule; the figures are printed.

usage: many_devices.py BIN_DIR CARDTOOL SAMPLES STIGNORE WORK [DEVICES [ANSWERS [CHARACTERS
       [at-once|in-turn] [shared-files]]]]
(ANSWERS and CHARACTERS per device; run by ./dev sync). at-once (the default): in a round
every device works at the same moment; in-turn: one device after the other, each
starting as soon as the one before has ended, while the instances sync (as people
picking up their devices one after another would). Each device runs TIBREN and FENDU
with --device and its name (its answers and saves in files of its own beside the
shared ones); shared-files: without it, every device writing the shared files alone.
"""

import datetime
import json
import os
import re
import shutil
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devices as programs_on  # noqa: E402
import synclab  # noqa: E402

FOLDER_OPTIONS = {"fsWatcherDelayS": 1, "maxConflicts": -1}
ROUNDS = 10


def answered(trace):
    """Questions of the test answered with a choice key, from a TIBREN trace."""
    count, asked = 0, False
    with open(trace) as f:
        for line in f:
            event = json.loads(line)
            if event.get("ev") == "text" and event.get("s") == programs_on.QUESTION:
                asked = True
            elif event.get("ev") == "key":
                if asked and event.get("code") in (49, 50, 51, 52):
                    count += 1
                asked = False
    return count


def main():
    bin_dir, cardtool, samples, stignore, work = sys.argv[1:6]
    count = int(sys.argv[6]) if len(sys.argv) > 6 else 10
    answers_each = int(sys.argv[7]) if len(sys.argv) > 7 else 1000
    characters_each = int(sys.argv[8]) if len(sys.argv) > 8 else 20
    in_turn = "in-turn" in sys.argv[9:]
    own_files = "shared-files" not in sys.argv[9:]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    seed = os.path.join(work, "seed")
    shutil.copytree(samples, seed, ignore=shutil.ignore_patterns(".*"))
    shutil.copy(stignore, os.path.join(seed, ".stignore"))
    run = programs_on.Programs(bin_dir, cardtool, "")
    lab = synclab.Lab(work, count, FOLDER_OPTIONS)
    started = time.monotonic()
    figures = {"answers": [0] * count, "characters": [[] for _ in range(count)],
               "copies": [], "settle": [], "runs": 0}
    lock = threading.Lock()

    def alike():
        first = programs_on.shared_files(lab.devices[0])
        return all(programs_on.shared_files(d) == first for d in lab.devices[1:])

    # Each device's own clock for the log: it moves on an hour with each test
    # and a day when nothing was due, so that the reviews fall due as in use.
    clocks = [datetime.datetime(2027, 2, 1, 8, tzinfo=datetime.timezone.utc)] * count

    def session(device, index, round_, quota, characters):
        numbers = iter(characters)
        idle = 0
        while figures["answers"][index] < quota and idle < 400:
            left = quota - figures["answers"][index]
            trace = os.path.join(work, "%s-t%d-%d-%d.trace" % (device.name, round_,
                                                                figures["answers"][index], idle))
            keys = "B" + "1" * min(left, 200) + "Q" + "N" * 10 + "Q" * 5
            run._run(device, [os.path.join(bin_dir, "tibren"), "--review", "--review-clock",
                              clocks[index].strftime("%Y-%m-%dT%H:%M:%SZ"),
                              "--headless", "--skip-title", "--seed",
                              str(index * 100000 + figures["answers"][index] + idle),
                              "--keys", keys, "--trace", trace] +
                     (["--device", device.name] if own_files else []), "TIBREN")
            got = answered(trace)
            with lock:
                figures["answers"][index] += got
                figures["runs"] += 1
            clocks[index] += datetime.timedelta(hours=1 if got else 24)
            idle = 0 if got else idle + 1
            number = next(numbers, None)
            if number is not None and run.fendu_save(device, number, own_files):
                figures["characters"][index].append(number)
        for number in numbers:
            if run.fendu_save(device, number, own_files):
                figures["characters"][index].append(number)

    try:
        lab.prepare(seed)
        lab.start(deadline_s=120)
        lab.settle(deadline_s=300, until=alike)
        # TIBREN's test defaults rewrite nothing; the tests above run as they are.
        run.failures = []
        for round_ in range(ROUNDS):
            threads = []
            for index, device in enumerate(lab.devices):
                quota = answers_each * (round_ + 1) // ROUNDS
                per_round = characters_each * (round_ + 1) // ROUNDS - \
                    characters_each * round_ // ROUNDS
                first = 7000 + 100 * index + characters_each * round_ // ROUNDS
                threads.append(threading.Thread(target=session, args=(
                    device, index, round_, quota, list(range(first, first + per_round)))))
            round_start = time.monotonic()
            for t in threads:
                t.start()
                if in_turn:
                    t.join()
            for t in threads:
                t.join()
            worked = time.monotonic() - round_start
            settled = lab.settle(deadline_s=600, until=alike)
            copies = sorted(n for n in os.listdir(lab.devices[0].folder)
                            if programs_on.CONFLICT.search(n) and not n.startswith(".syncthing."))
            figures["copies"].extend(copies)
            files_merged = run.merge_all(lab.devices[0])
            # The devices' own files hold every character saved: folded in by
            # the merge as copies are (and kept).
            if own_files and "SHORT.FRM" not in files_merged:
                run.tool(lab.devices[0], "merge", "SHORT.FRM", "--remove-copies")
            merged = lab.settle(deadline_s=600, until=alike)
            figures["settle"].append((worked, settled, merged, len(copies)))
            print("round %d: worked %.1f s, settled %.1f s, %d conflict copies merged, settled "
                  "again %.1f s; answers so far %d" % (round_ + 1, worked, settled, len(copies),
                                                       merged, sum(figures["answers"])))
            sys.stdout.flush()
        problems = check(lab, run, figures)
    finally:
        lab.stop()
    problems += run.failures
    total = time.monotonic() - started
    # Copies Syncthing itself dropped: two devices that lost to the same
    # version in the same second name their copies alike, and the two copies
    # then meet as a conflict of their own, which keeps one.
    dropped = 0
    for device in lab.devices:
        with open(device.log, errors="replace") as f:
            dropped += sum("which is already a conflict copy; not copying again" in line
                           for line in f)
    saved = sum(len(c) for c in figures["characters"])
    settles = [s[1] for s in figures["settle"]] + [s[2] for s in figures["settle"]]
    print("%s%s: " % ("in turn" if in_turn else "at once",
                      "" if own_files else ", shared files only"), end="")
    print("devices %d, TIBREN runs %d, answers %d (lost %s), characters saved %d (lost %s), "
          "conflict copies made and merged %d (of review logs %d), copies dropped by "
          "Syncthing %d, settling: longest %.1f s, all rounds %.1f s; %.0f s in all" % (
              count, figures["runs"], sum(figures["answers"]), figures.get("answers lost", "?"),
              saved, figures.get("characters lost", "?"), len(figures["copies"]),
              sum(".review" in c for c in figures["copies"]), dropped,
              max(settles), sum(settles), total))
    for problem in problems[:40]:
        print("FAIL:", problem)
    print("%d problems" % len(problems))
    return 1 if problems else 0


def check(lab, run, figures):
    """What the devices hold at the end: a list of problems, and the answers
    and characters missing on device0 (the devices are compared with it)."""
    problems = []
    first = programs_on.shared_files(lab.devices[0])
    for device in lab.devices[1:]:
        if programs_on.shared_files(device) != first:
            problems.append("%s differs from device0" % device.name)
    want = sum(figures["answers"])
    device = lab.devices[0]
    ids = programs_on.log_ids(device, None)
    figures["answers lost"] = want - len(ids)
    if len(ids) != want:
        problems.append("%d answers in the log, %d given" % (len(ids), want))
    characters = run.numbers(device, "SHORT.FRM")
    lost = [n for numbers in figures["characters"] for n in numbers if characters.count(n) != 1]
    figures["characters lost"] = len(lost)
    if lost:
        problems.append("characters not there once: %s" % lost)
    left = [n for n in os.listdir(device.folder)
            if programs_on.CONFLICT.search(n) and not n.startswith(".syncthing.")]
    if left:
        problems.append("conflict copies left: %s" % left)
    # The logs' lines come from ten clocks of their own, so their check would
    # report their order; the character file must pass as it is.
    checked = run.tool(device, "check", "SHORT.FRM")
    if checked.returncode != 0:
        problems.append("cardtool check SHORT.FRM: %s" % checked.stdout.decode()[-300:])
    # The schedule: every lesson's log (with its devices' files) of the course.
    logs = sorted(n + ".review.tsv" for n in os.listdir(device.folder)
                  if re.fullmatch(r"[A-Z0-9]{1,8}\.PIN", n) and
                  any(m.startswith(n + ".review") for m in os.listdir(device.folder)))
    stats = set()
    for d in lab.devices:
        told = run.tool(d, "stats", *logs, "--now", "2090-01-01T00:00:00Z",
                        "--plots", os.path.join(d.lab.root, d.name))
        stats.add(b"\n".join(l for l in told.stdout.split(b"\n") if not l.startswith(b"plots:")))
    if len(stats) != 1:
        problems.append("the schedules differ between the devices")
    return problems


if __name__ == "__main__":
    sys.exit(main())
