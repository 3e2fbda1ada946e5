"""An Xvfb screen of a test's own, on a display number it chooses itself."""
import os
import subprocess


def start_xvfb(size="1280x1024x24"):
    """The Xvfb process and its display (":N"), or None for the display when
    it did not start."""
    read, write = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write), "-screen", "0", size, "-nolisten", "tcp"],
        pass_fds=(write,), stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as numbers:
        number = numbers.readline().strip()
    return server, ":" + number if number else None
