#!/usr/bin/env python3
"""The real window under a real window manager: an Xvfb screen of 1280 x 1024
with openbox, both started here, and a program through the SDL backend,
started and ended again and again with its window read, moved and maximized
from outside (xwininfo, xdotool, wmctrl).

usage: window_manager_test.py PROGRAM [NAME] [--together PROGRAM...]

PROGRAM opens its window and ends when it is closed (the smoke program); NAME
is the name its settings file is made from (the program's file name when not
given). The settings go to a configuration folder of the test's own. The
programs after --together (the suite's three) are started at once, never moved
before, and must not open on top of each other.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support"))
from xvfb_display import start_xvfb  # noqa: E402

TOOLS = ("Xvfb", "openbox", "xdotool", "xwininfo", "xprop", "wmctrl")
SKIP = 77  # ctest's SKIP_RETURN_CODE


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def output(*command, env):
    return subprocess.run(command, env=env, capture_output=True, text=True).stdout


class Screen:
    """Xvfb on a display it chooses itself, with openbox running on it."""

    def __init__(self):
        self.xvfb, display = start_xvfb()
        if display is None:
            fail("Xvfb did not start")
        self.env = dict(os.environ, DISPLAY=display)
        for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
            self.env.pop(name, None)
        self.wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline:
            if "window id" in output("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", env=self.env):
                return
            time.sleep(0.05)
        fail("openbox did not start")

    def close(self):
        for process in (self.wm, self.xvfb):
            process.terminate()
            process.wait()


class Window:
    """One start of the program, up to its end."""

    def __init__(self, screen, program, work, args=(), show=True):
        self.env = screen.env
        self.process = subprocess.Popen([program, *args], cwd=work, env=self.env)
        self.id = None
        if show:
            self.shown()

    def shown(self):
        """Waits for the window, and for the window manager to be done with it."""
        deadline = time.monotonic() + 90  # a loaded machine may take its time (a load of 30 took 30 s)
        while time.monotonic() < deadline:
            ids = output("xdotool", "search", "--onlyvisible", "--pid", str(self.process.pid),
                         env=self.env).split()
            if ids:
                self.id = ids[0]
                break
            if self.process.poll() is not None:
                fail("the program ended before its window showed")
            time.sleep(0.05)
        if self.id is None:
            fail("no window appeared")
        self.settle()
        return self

    def geometry(self):
        """The inside's place and size on the screen: (x, y, width, height)."""
        text = output("xwininfo", "-id", self.id, env=self.env)
        values = [int(re.search(label + r":\s+(-?\d+)", text).group(1))
                  for label in ("Absolute upper-left X", "Absolute upper-left Y", "Width", "Height")]
        return tuple(values)

    def settle(self):
        """Waits until the window manager is done with the window."""
        last, since = None, time.monotonic()
        while time.monotonic() - since < 0.4:
            now = self.geometry()
            if now != last:
                last, since = now, time.monotonic()
            time.sleep(0.05)
        return last

    def maximized(self):
        state = output("xprop", "-id", self.id, "_NET_WM_STATE", env=self.env)
        return "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state

    def set_maximized(self, on):
        subprocess.run(["wmctrl", "-i", "-r", self.id, "-b",
                        ("add" if on else "remove") + ",maximized_vert,maximized_horz"],
                       env=self.env, check=True)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            if self.maximized() == on:
                break
            time.sleep(0.05)
        return self.settle()

    def move(self, x, y):
        subprocess.run(["xdotool", "windowmove", "--sync", self.id, str(x), str(y)], env=self.env)
        return self.settle()

    def quit(self):
        """Closes the window as its close button does (through the window manager)."""
        subprocess.run(["wmctrl", "-i", "-c", self.id], env=self.env, check=True)
        try:
            code = self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            fail("the program did not end when its window was closed")
        if code != 0:
            fail("the program ended with %d" % code)


def overlap(a, b):
    """The share of the smaller of two windows (x, y, width, height) that the other covers."""
    w = min(a[0] + a[2], b[0] + b[2]) - max(a[0], b[0])
    h = min(a[1] + a[3], b[1] + b[3]) - max(a[1], b[1])
    return max(w, 0) * max(h, 0) / min(a[2] * a[3], b[2] * b[3])


def together(screen, programs, work):
    """The programs started at once in a folder of their own, none with a place
    kept: where the window manager puts them, not all in one place."""
    folder = os.path.join(work, "together")
    os.makedirs(folder, exist_ok=True)
    kept = screen.env
    screen.env = dict(kept, XDG_CONFIG_HOME=os.path.join(folder, "config"))  # nothing kept yet
    try:
        windows = [Window(screen, program, folder, ("--dir", folder), show=False)
                   for program in programs]
        places = [window.shown().geometry() for window in windows]
        for window in windows:
            window.quit()
    finally:
        screen.env = kept
    print("three at once: " + ", ".join("%d,%d %dx%d" % place for place in places))
    for i, a in enumerate(places):
        for b in places[i + 1:]:
            if a[:2] == b[:2] or overlap(a, b) > 0.9:
                fail("two never-moved windows opened on top of each other: %s and %s" % (a, b))


def main():
    args = sys.argv[1:]
    others = []
    if "--together" in args:
        others = [os.path.abspath(p) for p in args[args.index("--together") + 1:]]
        args = args[:args.index("--together")]
    if len(args) not in (1, 2):
        print(__doc__)
        return 2
    missing = [tool for tool in TOOLS if shutil.which(tool) is None]
    if missing:
        print("skipped: not installed: " + " ".join(missing))
        return SKIP
    program = os.path.abspath(args[0])
    name = args[1] if len(args) > 1 else os.path.basename(program)
    work = tempfile.mkdtemp(prefix="flashcards-wm-")
    os.environ["XDG_CONFIG_HOME"] = os.path.join(work, "config")
    os.environ["SDL_AUDIODRIVER"] = "dummy"
    screen = Screen()
    try:
        def start(*args):
            return Window(screen, program, work, args)

        def starts(count, what):
            places = []
            for _ in range(count):
                window = start()
                places.append(window.geometry())
                window.quit()
            print(what + ": " + " -> ".join("%d,%d %dx%d" % place for place in places))
            if len(set(places)) != 1:
                fail(what + ": the window did not come back where it was")
            return places[0]

        # Never moved: the same place at every start, none written down.
        first = starts(3, "untouched from the first start")
        config = os.path.join(work, "config", "flashcards", name.lower() + ".conf")
        with open(config) as saved:
            text = saved.read()
        if re.search(r"^x=", text, re.M):
            fail("a window never moved had its place saved:\n" + text)

        # Moved once, then left alone: no creeping by the frame's size.
        window = start()
        moved = window.move(300, 200)
        window.quit()
        again = starts(3, "moved to %d,%d, then untouched" % moved[:2])
        if again != moved:
            fail("moved to %s, came back at %s" % (moved, again))

        # Maximized and ended so: maximized again, and un-maximizing gives the
        # earlier window.
        window = start()
        window.set_maximized(True)
        window.quit()
        window = start()
        if not window.maximized():
            fail("the window did not come back maximized")
        big = window.geometry()
        normal = window.set_maximized(False)
        print("maximized %dx%d, un-maximized %d,%d %dx%d" % (big[2], big[3], *normal))
        if normal != moved:
            fail("un-maximized to %s, not to the earlier %s" % (normal, moved))
        window.quit()
        starts(1, "after un-maximizing")

        # A size larger than the screen: fitted, frame and all.
        window = start("--window", "5000x4000")
        x, y, width, height = window.geometry()
        window.quit()
        print("asked 5000x4000: %d,%d %dx%d" % (x, y, width, height))
        if x < 0 or y < 0 or x + width > 1280 or y + height > 1024 or width < 1000:
            fail("a window of 5000x4000 was not fitted to the screen")
        if first[2:] != (960, 720):
            fail("the default size is not 960x720: %s" % (first[2:],))
        if others:
            together(screen, others, work)
    finally:
        screen.close()
        shutil.rmtree(work, ignore_errors=True)
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
