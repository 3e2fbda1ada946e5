#!/usr/bin/env python3
"""The X server goes away under a program's window (the session ends, the
Xvfb stops): the program ends at once with exit code 1 and says why, as it ends
at a closed window, instead of going on at a busy core.

usage: display_lost_test.py DATA TIBREN MELDOR FENDU

Each case starts an Xvfb of its own, the program in its window there, waits
until the window shows, stops the Xvfb, and gives the program 10 s to end.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from xvfb_display import start_xvfb  # noqa: E402

SKIP = 77  # ctest's SKIP_RETURN_CODE
END_S = 10  # generous under load: the mended programs end in milliseconds


class Failed(Exception):
    pass


def fail(message):
    raise Failed(message)


def until(condition, what, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return
        time.sleep(0.02)
    fail("timed out: " + what)


def xvfb():
    """An Xvfb on a display it chooses itself, and the environment for it."""
    server, display = start_xvfb("1024x768x24")
    if display is None:
        fail("Xvfb did not start")
    env = dict(os.environ, DISPLAY=display, SDL_AUDIODRIVER="dummy")
    for name in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER"):
        env.pop(name, None)
    return server, env, display


def lose_display(program, args, data, what):
    work = tempfile.mkdtemp(prefix="display-lost-")
    try:
        if data:
            for name in os.listdir(data):
                shutil.copy(os.path.join(data, name), work)
        server, env, display = xvfb()
        env["XDG_CONFIG_HOME"] = os.path.join(work, "config")
        errors = os.path.join(work, "stderr.txt")
        output = os.path.join(work, "stdout.txt")
        process = None
        try:
            # An Xvfb under a heavy load now and then refuses a connection: a
            # start that fails so is tried again, at most three times.
            for _ in range(3):
                with open(errors, "w") as stderr, open(output, "w") as stdout:
                    process = subprocess.Popen([program, *args], cwd=work, env=env,
                                               stdout=stdout, stderr=stderr)

                def shown():
                    return subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                           str(process.pid)], env=env, capture_output=True,
                                          text=True).stdout.strip() != ""
                until(lambda: shown() or process.poll() is not None, what + ": the window", 120)
                if process.poll() is None or "did not answer" not in open(output).read():
                    break
            if process.poll() is not None:
                fail(f"{what}: ended with {process.returncode} before its window showed: "
                     + open(output).read() + open(errors).read())
            server.terminate()
            server.wait()
            try:
                code = process.wait(timeout=END_S)
            except subprocess.TimeoutExpired:
                fail(f"{what}: still running {END_S} s after its display went away")
        finally:
            if process is not None and process.poll() is None:
                process.kill()
                process.wait()
            if server.poll() is None:
                server.terminate()
                server.wait()
        said = open(errors).read()
        if code != 1:
            fail(f"{what}: ended with {code}, not 1: {said}")
        expected = f"{os.path.basename(program)}: the display {display} went away; ending\n"
        if expected not in said:
            fail(f"{what}: said {said!r}, not {expected!r}")
        print(f"{what}: ended with 1 when its display went away")
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    if any(shutil.which(tool) is None for tool in ("Xvfb", "xdotool")):
        print("skipped: no Xvfb or xdotool")
        return SKIP
    data, tibren, meldor, fendu = sys.argv[1:]
    failed = False
    # A pause (the title screen's) and a wait for a key (each program's menu).
    for program, args, with_data, what in (
            (tibren, (), True, "TIBREN at its title"),
            (tibren, ("--skip-title",), True, "TIBREN at its menu"),
            (meldor, ("--skip-title",), False, "MELDOR at its menu"),
            (fendu, ("--skip-title",), False, "FENDU at its menu")):
        try:
            lose_display(program, args, data if with_data else None, what)
        except Failed as failure:
            print("FAIL: " + str(failure))
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
