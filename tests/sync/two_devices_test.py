"""Two devices kept in step by two real Syncthing instances on this machine.

On each device the real programs run headless while the instances sync:
TIBREN --review answering, FENDU and MELDOR saving, `cardtool words` making a
lesson. Then the two are cut off from each other (paused through the REST
API) and both change the same files, so that the instances meet concurrent
versions when they are joined again: conflict copies, brought about, not hoped
for. The copies are merged with `cardtool merge` on one device. Once more
apart with --device (answers and characters also in each device's own files):
only SHORT.FRM meets a conflict, and with its copy gone the merge brings the
character back from the device's file. Afterwards
both devices hold the same files, byte for byte: every answer of both in the
log, every character and screen saved on either, no conflict copy, no save's
copy, and every data file passes `cardtool check`.

usage: two_devices_test.py BIN_DIR CARDTOOL SAMPLES STIGNORE TOOL_SOURCES WORK
Exit code 77 (skipped) when Syncthing is not installed.
"""

import os
import shutil
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devices as programs_on  # noqa: E402
import synclab  # noqa: E402

# The folder settings the manual recommends: changes go out a second after
# they are made, and no conflict copy is ever dropped.
FOLDER_OPTIONS = {"fsWatcherDelayS": 1, "maxConflicts": -1}


def main():
    if shutil.which("syncthing") is None:
        print("syncthing is not installed (./dev test installs it): skipped")
        return 77
    bin_dir, cardtool, samples, stignore, tool_sources, work = sys.argv[1:7]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    seed = os.path.join(work, "seed")
    shutil.copytree(samples, seed, ignore=shutil.ignore_patterns(".*"))
    shutil.copy(stignore, os.path.join(seed, ".stignore"))
    sources = os.path.join(work, "sources")
    if os.spawnv(os.P_WAIT, tool_sources, [tool_sources, sources]) != 0:
        print("FAIL: the data tool's sources could not be made")
        return 1
    run = programs_on.Programs(bin_dir, cardtool, sources)
    lab = synclab.Lab(work, 2, FOLDER_OPTIONS)
    problems = []
    started = time.monotonic()
    try:
        lab.prepare(seed)
        lab.start()
        lab.settle()
        print("the instances up and connected in %.1f s" % (time.monotonic() - started))
        problems = exercise(lab, run)
    finally:
        lab.stop()
    problems += run.failures
    for problem in problems:
        print("FAIL:", problem)
    print("two devices: %s in %.0f s" % ("passed" if not problems else "FAILED",
                                         time.monotonic() - started))
    return 1 if problems else 0


def reconnect(lab):
    """Waits for the devices to see each other again after a resume: the time."""
    start = time.monotonic()
    lab._until(start + 60, lambda: all(lab._connected(d) for d in lab.devices),
               "the devices to connect again")
    return time.monotonic() - start


def exercise(lab, run):
    a, b = lab.devices
    reconnecting = []

    def alike():
        return programs_on.shared_files(a) == programs_on.shared_files(b)

    expected_characters = {}  # device -> numbers it saved, said saved
    expected_screens = {}
    answers = [0, 0]
    failed_saves = []

    problems = []
    made, merged_files = [], set()

    def merge_copies(required=()):
        """Merges the copies there are on device0 and lets the devices settle.
        Syncthing names a copy to the second and renames over a copy of the
        same name: a second conflict of one file within a second would take
        the first copy's place, so copies are merged before the next round."""
        copies = sorted(n for n in os.listdir(a.folder) if programs_on.CONFLICT.search(n))
        made.extend(copies)
        for name in required:
            if name not in {programs_on.original_of(n) for n in copies}:
                problems.append("no conflict copy of %s after both changed it apart (copies: %s)"
                                % (name, copies))
        merged_files.update(run.merge_all(a))
        return lab.settle(until=alike)

    # While they sync: each device works on its own, at the same time.
    def work(device, index, round_):
        answers[index] += run.tibren_answer(device, 4 + round_, 10 * index + round_)
        number = 9000 + 10 * index + round_
        (expected_characters[index] if run.fendu_save(device, number) else failed_saves).append(
            number)
        screen = 70 + 2 * round_ + index
        (expected_screens[index] if run.meldor_save(device, screen) else failed_saves).append(screen)
        if round_ == 1:
            run.words(device, "DEV%sXA" % chr(ord("A") + index))

    for index in range(len(lab.devices)):
        expected_characters[index], expected_screens[index] = [], []
    together = 0.0
    for round_ in range(2):
        threads = [threading.Thread(target=work, args=(d, i, round_))
                   for i, d in enumerate(lab.devices)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        together += lab.settle(until=alike)
        together += merge_copies()

    # Cut off from each other, both change the same files.
    for device, other in ((a, b), (b, a)):
        device.rest("POST", "/rest/system/pause", query={"device": other.device_id})
    for index, device in enumerate(lab.devices):
        answers[index] += run.tibren_answer(device, 8, 100 + index)
        number = 9100 + index
        (expected_characters[index] if run.fendu_save(device, number) else failed_saves).append(
            number)
        screen = 90 + index
        (expected_screens[index] if run.meldor_save(device, screen) else failed_saves).append(screen)
        device.scan()
    for device, other in ((a, b), (b, a)):
        device.rest("POST", "/rest/system/resume", query={"device": other.device_id})
    reconnecting.append(reconnect(lab))
    apart = lab.settle(until=alike)
    merging = merge_copies(required=("SHORT.FRM", "FOREIA01.PIN", programs_on.LOG))

    # Apart once more, each device with --device: the answers go into files of
    # their own, which meet no conflict; SHORT.FRM does. Syncthing drops one of
    # two copies of one name when three devices lost to one version within a
    # second; here the copy is deleted in its stead, and the merge brings its
    # character back from the device's own file.
    for device, other in ((a, b), (b, a)):
        device.rest("POST", "/rest/system/pause", query={"device": other.device_id})
    for index, device in enumerate(lab.devices):
        answers[index] += run.tibren_answer(device, 10, 200 + index, own_files=True)
        number = 9200 + index
        (expected_characters[index] if run.fendu_save(device, number, own_files=True)
         else failed_saves).append(number)
        device.scan()
    for device, other in ((a, b), (b, a)):
        device.rest("POST", "/rest/system/resume", query={"device": other.device_id})
    reconnecting.append(reconnect(lab))
    apart += lab.settle(until=alike)
    copies = sorted(n for n in os.listdir(a.folder) if programs_on.CONFLICT.search(n))
    dropped = [n for n in copies if programs_on.original_of(n) == "SHORT.FRM"]
    if not dropped:
        problems.append("no conflict copy of SHORT.FRM after both saved apart (copies: %s)"
                        % copies)
    if any(".review" in n for n in copies):
        problems.append("with --device, a review log met a conflict: %s" % copies)
    made.extend(dropped)
    for name in dropped:
        os.remove(os.path.join(a.folder, name))
    merging += lab.settle(until=alike)
    run.tool(a, "merge", "SHORT.FRM")
    merging += merge_copies()  # anything else, as before

    # Both devices alike, and all of it there.
    first, second = programs_on.shared_files(a), programs_on.shared_files(b)
    if first != second:
        differing = sorted(set(first) ^ set(second)) + sorted(
            n for n in set(first) & set(second) if first[n] != second[n])
        problems.append("the devices differ in: %s" % differing)
    for device in lab.devices:
        left = [n for n in os.listdir(device.folder)
                if programs_on.CONFLICT.search(n) or ".tmp-" in n]
        if left:
            problems.append("%s still has %s" % (device.name, left))
        for what, name, expected in (("character", "SHORT.FRM", expected_characters),
                                     ("screen", "FOREIA01.PIN", expected_screens)):
            there = run.numbers(device, name)
            for index, numbers in expected.items():
                for number in numbers:
                    if there.count(number) != 1:
                        problems.append("%s: %s %d (saved on device%d) is there %d times" % (
                            device.name, what, number, index, there.count(number)))
        ids = programs_on.log_ids(device)
        if len(ids) != sum(answers):
            problems.append("%s: %d answers in the log, %d given" % (device.name, len(ids),
                                                                       sum(answers)))
        for name in sorted(programs_on.shared_files(device)):
            if name.upper().endswith((".FRM", ".PIN", ".TSV", ".SHU")):
                checked = run.tool(device, "check", name, *(
                    ["--now", "2027-02-01T00:00:00Z"] if name.endswith(".tsv") else []))
                if checked.returncode != 0:
                    problems.append("%s: cardtool check %s: %s" % (
                        device.name, name, checked.stdout.decode(errors="replace")))
        for lesson in ("DEVAXA01.PIN", "DEVBXA01.PIN"):
            if not os.path.exists(os.path.join(device.folder, lesson)):
                problems.append("%s has no %s" % (device.name, lesson))
    # The plan and the statistics as the data tool gives them (the line naming
    # each device's own plot files left out).
    stats = []
    for d in lab.devices:
        told = run.tool(d, "stats", programs_on.LOG, "--lesson", "FOREIA01.PIN", "--now",
                        "2027-01-20T00:00:00Z", "--plots", os.path.join(d.lab.root, d.name + "-plots"))
        stats.append(b"\n".join(line for line in told.stdout.split(b"\n")
                                if not line.startswith(b"plots:")))
    if stats[0] != stats[1]:
        problems.append("the schedules differ:\n%s\n%s" % (stats[0].decode(), stats[1].decode()))
    print("answers %d, characters %d, screens %d, saves said failed %s" % (
        sum(answers), sum(len(v) for v in expected_characters.values()),
        sum(len(v) for v in expected_screens.values()), failed_saves or "none"))
    print("conflict copies made and merged %d (%s), into %s" % (
        len(made), ", ".join(made), ", ".join(sorted(merged_files))))
    print("settled in %.1f s while working (two rounds, each merged), %.1f s after working "
          "apart, %.1f s after merging; connected again in %s s" % (
              together, apart, merging, " and ".join("%.1f" % t for t in reconnecting)))
    return problems


if __name__ == "__main__":
    sys.exit(main())
