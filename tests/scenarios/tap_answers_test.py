#!/usr/bin/env python3
"""A tap on each line that shows a key gives that key: each program run
headless once with keys and once with the same answers tapped, from the same
start, must trace the very same screens, keys and files, apart from the
pointer events themselves. With --window, the same taps are clicked with
xdotool into the real window on an Xvfb screen, and 你好 is written there
with the mouse in TIBREN's writing practice.

usage: tap_answers_test.py DATA TIBREN MELDOR FENDU [--window]
"""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import start_xvfb  # noqa: E402

SKIP = 77

# (program, keys, the same answers tapped): the screens that take taps.
CASES = [
    # TIBREN's main menu: Q.
    ("tibren", "Q", "tap:60,163"),
    # The test defaults (T): given vs select (G) and its six pairs, then a test
    # of characters offered (4), answered at positions 1 and 2, and Quit.
    ("tibren", "TG4QB12Q", "tap:60,63 tap:20,33 tap:20,168 tap:20,93 tap:60,143 "
                           "tap:60,120 tap:200,120 tap:245,193"),
    # Sounds offered (1): positions 3 and 4; the form (F) and its two lines.
    ("tibren", "TG1F1QB34Q", "tap:60,63 tap:20,33 tap:20,138 tap:20,73 tap:40,153 tap:20,93 "
                             "tap:60,143 tap:60,172 tap:200,172 tap:245,193"),
    # English offered (the default pair): the four lines.
    ("tibren", "B4321", "tap:60,143 tap:100,163 tap:100,143 tap:100,123 tap:100,103"),
    # Study mode: Next, Next, Quit.
    ("tibren", "SNNQ", "tap:60,123 tap:90,193 tap:90,193 tap:220,193"),
    # FENDU's main menu (M) and the edit menu's row of keys (Quit), then Q.
    ("fendu", "MQQ", "tap:40,143 tap:90,193 tap:40,163"),
    # MELDOR's main menu.
    ("meldor", "Q", "tap:40,143"),
]

# In the window, the screens that draw no characters (those draw in real time,
# stroke by stroke): the same taps clicked.
WINDOW_CASES = [CASES[0], ("tibren", "TG1F1Q", CASES[2][2].split(" tap:60,143")[0]),
                CASES[5], CASES[6]]


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def events(trace):
    """The trace without the pointer's own events and without times."""
    kept = []
    with open(trace) as lines:
        for line in lines:
            event = json.loads(line)
            if event["ev"] == "pointer":
                continue
            event.pop("t")
            kept.append(event)
    return kept


def run(program, data, args, env=None):
    work = tempfile.mkdtemp(prefix="taps-")
    try:
        for name in os.listdir(data):
            shutil.copy(os.path.join(data, name), work)
        trace = os.path.join(work, "trace.jsonl")
        code = subprocess.run([program, "--skip-title", "--seed", "7", "--trace", trace, *args],
                              cwd=work, env=env, stdout=subprocess.DEVNULL,
                              timeout=120).returncode
        files = {name: open(os.path.join(work, name), "rb").read()
                 for name in sorted(os.listdir(work)) if name != "trace.jsonl"}
        return code, events(trace), files
    finally:
        shutil.rmtree(work)


def headless(data, programs):
    for name, keys, taps in CASES:
        keyed = run(programs[name], data, ["--headless", "--keys", keys])
        tapped = run(programs[name], data, ["--headless", "--pointer", taps])
        taken = [e["code"] for e in keyed[1] if e["ev"] == "key"]
        if len(taken) < len(keys):
            fail(f"{name} {keys}: only {len(taken)} keys taken")
        if keyed != tapped:
            for n, (a, b) in enumerate(zip(keyed[1], tapped[1])):
                if a != b:
                    fail(f"{name} {keys}: event {n} differs: {a} / {b}")
            fail(f"{name} {keys}: the runs differ (exit {keyed[0]} / {tapped[0]} or files)")
    print(f"headless: {len(CASES)} screens tapped as keyed")


class Display:
    """Xvfb on a display it chooses itself."""

    def __init__(self):
        self.xvfb, display = start_xvfb()
        if display is None:
            fail("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=display)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "SDL_AUDIODRIVER"):
            self.env.pop(name, None)
        self.env["SDL_AUDIODRIVER"] = "dummy"
        # A window remembered by another run (its size, place or full screen)
        # must not be taken for this one's, nor this one's kept in the user's.
        self.config = tempfile.mkdtemp(prefix="taps-config-")
        self.env["XDG_CONFIG_HOME"] = self.config

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.config, ignore_errors=True)


def waiting(trace):
    """Whether the program waits for a key: more waits than keys so far."""
    try:
        with open(trace) as lines:
            seen = [json.loads(line)["ev"] for line in lines if line.endswith("\n")]
    except FileNotFoundError:
        return False
    return seen.count("wait-key") > seen.count("key") and seen[-1] == "wait-key"


def until(condition, what, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.02)
    fail("timed out: " + what)


def started(display, command, work, trace):
    """The program started in its window: the process and its window's id,
    once it shows. An Xvfb under a heavy load now and then refuses a
    connection (SDL's "x11 not available"); a start that fails so is tried
    again, at most three times; any other end before the window fails."""
    output = os.path.join(work, "console.txt")
    for attempt in range(3):
        if os.path.exists(trace):
            os.remove(trace)
        with open(output, "w") as console:
            process = subprocess.Popen(command, cwd=work, env=display.env, stdout=console,
                                       stderr=subprocess.STDOUT)
        ids = []

        def shown():
            ids[:] = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                     str(process.pid)], env=display.env, capture_output=True,
                                    text=True).stdout.split()
            return bool(ids)
        until(lambda: shown() or process.poll() is not None, "the window", seconds=120)
        if ids:
            return process, ids[0]
        said = open(output).read()
        if "did not answer" not in said:
            break
        print(f"window: the display refused {os.path.basename(command[0])} (start {attempt + 1})")
    fail(f"{command[0]} ended with {process.returncode} before its window was shown: {said}")


def windowed(display, program, data, taps):
    """The taps clicked into a 960 x 720 window (3 x 3.6 window pixels a screen
    pixel, no bars); its trace up to the wait after the last one."""
    work = tempfile.mkdtemp(prefix="taps-window-")
    try:
        for name in os.listdir(data):
            shutil.copy(os.path.join(data, name), work)
        trace = os.path.join(work, "trace.jsonl")
        process, window = started(display, [program, "--skip-title", "--seed", "7", "--window",
                                            "960x720", "--trace", trace], work, trace)
        try:
            ids = [window]
            for tap in taps.split():
                x, y = (int(v) for v in tap[len("tap:"):].split(","))
                until(lambda: waiting(trace), "a wait before " + tap)
                before = open(trace).read().count('"ev":"key"')
                subprocess.run(["xdotool", "mousemove", "--window", ids[0], str(int(x * 3 + 1)),
                                str(int(y * 3.6 + 1)), "click", "1"], env=display.env, check=True)
                until(lambda: open(trace).read().count('"ev":"key"') > before, "the key of " + tap)
            until(lambda: waiting(trace) or process.poll() is not None, "the wait after the taps")
        finally:
            stopped = process.poll() is None
            process.terminate()
            process.wait()
        seen = events(trace)
        if stopped and seen and seen[-1]["ev"] == "exit":
            seen.pop()  # ours, as when the window is closed
        return seen
    finally:
        shutil.rmtree(work)


def written_in_window(display, program, data):
    """你好 written with the mouse in the window, each stroke one drag: graded
    without a miss. With this seed the test's first word is 你好."""
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
    import starter_strokes
    work = tempfile.mkdtemp(prefix="write-window-")
    try:
        for name in os.listdir(data):
            shutil.copy(os.path.join(data, name), work)
        trace = os.path.join(work, "trace.jsonl")
        process, window = started(display, [program, "--skip-title", "--write", "--seed", "2",
                                            "--window", "960x720", "--keys", "B", "--trace",
                                            trace], work, trace)
        try:
            ids = [window]
            def at(point):
                return [str(int(point[0] * 3 + 1)), str(int(point[1] * 3.6 + 1))]
            def waits():
                return open(trace).read().count('"ev":"wait-key"')
            for number in (32, 82):
                for stroke in starter_strokes.strokes_of(number):
                    points = starter_strokes.drag_points(stroke)
                    until(lambda: waiting(trace), "a wait before a stroke")
                    before = waits()
                    command = ["xdotool", "mousemove", "--window", ids[0], *at(points[0]),
                               "mousedown", "1"]
                    for point in points[1:]:
                        command += ["mousemove", "--window", ids[0], *at(point)]
                    subprocess.run(command + ["mouseup", "1"], env=display.env, check=True)
                    until(lambda: waits() > before, "the stroke taken")
            graded = lambda: any('"x":8,"y":96,"s":"%s"' % g in open(trace).read()
                                 for g in ("Good", "Easy", "Hard", "Again"))
            until(graded, "the grade")
            text = open(trace).read()
            if '"y":96,"s":"Good"' not in text and '"y":96,"s":"Easy"' not in text:
                fail("window: 你好 written stroke by stroke was not graded Good or Easy")
        finally:
            process.terminate()
            process.wait()
    finally:
        shutil.rmtree(work)
    print("window: 你好 written with the mouse, graded without a miss")


def window(data, programs):
    if any(shutil.which(tool) is None for tool in ("Xvfb", "xdotool")):
        print("window: skipped (no Xvfb or xdotool)")
        return
    display = Display()
    try:
        for name, keys, taps in WINDOW_CASES:
            keyed = run(programs[name], data, ["--headless", "--keys", keys])[1]
            clicked = windowed(display, programs[name], data, taps)
            # The keyed run goes on to its end (exit 99); the window waits.
            ended = clicked and clicked[-1]["ev"] == "exit"
            if clicked != keyed[:len(clicked)] or (not ended and keyed[len(clicked)]["ev"] != "exit"):
                for n, (a, b) in enumerate(zip(keyed, clicked)):
                    if a != b:
                        fail(f"window {name} {keys}: event {n} differs: {a} / {b}")
                fail(f"window {name} {keys}: {len(clicked)} events, keyed {len(keyed)}")
        print(f"window: {len(WINDOW_CASES)} screens clicked as keyed")
        written_in_window(display, programs["tibren"], data)
    finally:
        display.close()


def main():
    if len(sys.argv) < 5:
        print(__doc__)
        return 2
    data = sys.argv[1]
    programs = dict(zip(("tibren", "meldor", "fendu"), sys.argv[2:5]))
    headless(data, programs)
    if "--window" in sys.argv[5:]:
        window(data, programs)
    return 0


if __name__ == "__main__":
    sys.exit(main())
