"""The browser edition in a real headless Chromium, driven through the
DevTools protocol with real key events: the same key scripts as the native
headless programs give the same trace and the same screen; saved files
survive a reload and download byte for byte; a damaged upload is refused;
a program idle at its menu costs next to nothing; the title tune keeps its
length on the page's clock.

usage: page_test.py NATIVE_BIN_DIR SITE_DIR STARTER_DATA_DIR
"""
import base64
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Chromium, Page  # noqa: E402

SEED = "7"
# A script per program, each covering a save and ending at a menu.
SCRIPTS = [
    ("fendu", "3", r" AN4200\rYQS", "SHORT.FRM"),     # a character appended and sorted in
    ("meldor", "2", r"tAS99\rxQS", "FOREIA01.PIN"),   # a lesson screen appended
    ("tibren", "1", r"xdL1Q", "ZUZO.SHU"),            # the display defaults rewritten
]
QUIT = "Q"
TUNE_MS = 17236
IDLE_SECONDS = 10
failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAIL: " + message, flush=True)
    return condition


def parse_keys(notation):
    out, i = [], 0
    escapes = {"r": 13, "b": 8, "e": 27, "t": 9, "0": 0, "\\": 92}
    while i < len(notation):
        c = notation[i]
        if c != "\\":
            out.append(ord(c))
            i += 1
        elif notation[i + 1] == "x":
            out.append(int(notation[i + 2:i + 4], 16))
            i += 4
        else:
            out.append(escapes[notation[i + 1]])
            i += 2
    return out


SPECIAL = {72: ("ArrowUp", 38), 80: ("ArrowDown", 40), 75: ("ArrowLeft", 37),
           77: ("ArrowRight", 39), 71: ("Home", 36), 79: ("End", 35), 73: ("PageUp", 33),
           81: ("PageDown", 34), 82: ("Insert", 45), 83: ("Delete", 46)}
SPECIAL.update({59 + n: ("F%d" % (n + 1), 112 + n) for n in range(10)})
CONTROL = {13: ("Enter", 13, "\r"), 8: ("Backspace", 8, ""), 27: ("Escape", 27, ""),
           9: ("Tab", 9, "")}


def key_events(codes):
    """The key presses that give these PC codes, as the keyboard would send them."""
    presses, i = [], 0
    while i < len(codes):
        b = codes[i]
        if b == 0:
            name, vk = SPECIAL[codes[i + 1]]
            presses.append({"key": name, "code": name, "windowsVirtualKeyCode": vk})
            i += 2
            continue
        if b in CONTROL:
            name, vk, text = CONTROL[b]
            press = {"key": name, "code": name, "windowsVirtualKeyCode": vk}
            if text:
                press["text"] = text
        else:
            c = chr(b)
            press = {"key": c, "text": c}
            if c.isalpha():
                press.update(code="Key" + c.upper(), windowsVirtualKeyCode=ord(c.upper()))
                if c.isupper():
                    press["modifiers"] = 8
            elif c.isdigit():
                press.update(code="Digit" + c, windowsVirtualKeyCode=ord(c))
            elif c == " ":
                press.update(code="Space", windowsVirtualKeyCode=32)
        presses.append(press)
        i += 1
    return presses


def press(page, event):
    page.send("Input.dispatchKeyEvent", dict(event, type="keyDown"))
    up = {k: v for k, v in event.items() if k != "text"}
    page.send("Input.dispatchKeyEvent", dict(up, type="keyUp"))


def without_time(lines):
    events = []
    for line in lines:
        event = json.loads(line)
        event.pop("t", None)
        event.pop("snapshot", None)  # the native run's snapshots only
        events.append(event)
    return events


def png_rgb(path):
    """The pixels of a PNG the programs write (a 2-bit palette, or truecolour)
    as RGB bytes."""
    data = open(path, "rb").read()
    pos, idat, width, height, depth, kind_of, palette = 8, b"", 0, 0, 8, 2, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, kind_of = struct.unpack(">IIBB", body[:10])
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = (width * depth + 7) // 8 + 1 if kind_of == 3 else width * 3 + 1
    rows = [raw[y * stride:(y + 1) * stride] for y in range(height)]
    assert all(r[0] == 0 for r in rows), "unexpected PNG filter"
    if kind_of != 3:
        return b"".join(r[1:] for r in rows)
    per_byte = 8 // depth
    out = bytearray()
    for r in rows:
        for x in range(width):
            shift = 8 - depth * (x % per_byte + 1)
            index = (r[1 + x // per_byte] >> shift) & ((1 << depth) - 1)
            out += palette[3 * index:3 * index + 3]
    return bytes(out)


CANVAS_PIXELS = """(() => {
  const c = document.getElementById('screen');
  const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let s = '';
  for (let y = 0; y < 200; y++) {
    const sy = Math.floor((y + 0.5) * c.height / 200);
    for (let x = 0; x < 320; x++) {
      const i = (sy * c.width + Math.floor((x + 0.5) * c.width / 320)) * 4;
      s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
    }
  }
  return btoa(s);
})()"""


def run_native(bin_dir, starter, program, keys, work):
    """In one folder for all three, as the page's folder is one."""
    folder = os.path.join(work, "native")
    if not os.path.exists(folder):
        shutil.copytree(starter, folder)
    trace = os.path.join(work, program + ".trace")
    shots = os.path.join(work, program + "-shots")
    subprocess.run([os.path.join(bin_dir, program), "--headless", "--keys", keys, "--seed", SEED,
                    "--trace", trace, "--snapshots", shots], cwd=folder,
                   stdout=subprocess.DEVNULL, check=False, timeout=60)
    return folder, open(trace).read().splitlines(), os.path.join(shots, "final.png")


def page_trace(page):
    return page.eval("(suitePage.running || suitePage.last).FS.readFile('/trace.jsonl', "
                     "{encoding: 'utf8'})").splitlines()


def type_script(page, codes):
    """Each key once the program waits for it, as a person types."""
    for event in key_events(codes):
        waits = page.eval("suitePage.keyWaits")
        press(page, event)
        page.wait_for("suitePage.keyWaits > %d && suitePage.waiting" % waits, timeout=60,
                      what="the program waiting again after %s" % event["key"])


def start_program(page, choice):
    page.wait_for("suitePage.state === 'start'", what="the start screen")
    press(page, key_events([ord(choice)])[0])
    page.wait_for("suitePage.state === 'running' && suitePage.waiting", timeout=60,
                  what="the program's first key wait")


def test_scripts(page, bin_dir, starter, work):
    natives = {}
    for program, choice, keys, saved in SCRIPTS:
        folder, native_lines, final_png = run_native(bin_dir, starter, program, keys, work)
        natives[program] = (folder, native_lines)
        start_program(page, choice)
        type_script(page, parse_keys(keys))
        expected = without_time(native_lines)
        check(expected[-1] == {"ev": "exit", "code": 99}, program + ": the native run used its keys")
        got = without_time(page_trace(page))
        expected = expected[:-1]
        if not check(got == expected, "%s: the page's trace is the native one" % program):
            for n, (a, b) in enumerate(zip(got, expected)):
                if a != b:
                    print("  first difference at event %d: page %s, native %s" % (n, a, b))
                    break
            print("  events: page %d, native %d" % (len(got), len(expected)))
        shown = base64.b64decode(page.eval(CANVAS_PIXELS))
        check(shown == png_rgb(final_png), program + ": the page shows the native final screen")
        if program == "tibren":
            tones = [json.loads(l) for l in page_trace(page) if '"tone"' in l]
            length = tones[-1]["t"] - next(t["t"] for t in tones if t["hz"] > 0)
            print("PAGE tune_ms=%d" % length)
            check(abs(length - TUNE_MS) <= 5, "the title tune lasts %d ms on the page" % length)
        press(page, key_events([ord(QUIT if program != "tibren" else "q")])[0])
        page.wait_for("suitePage.state === 'start'", what=program + " back at the start screen")
        ended = page.eval("document.getElementById('ended').textContent")
        check(ended == program.upper() + " ended.", program + ": the start screen says " + repr(ended))
    return natives


def page_files(page):
    return page.eval("Object.fromEntries(Array.from(document.querySelectorAll('#file-list tr'))"
                     ".map(r => [r.cells[0].textContent, +r.cells[1].textContent]))")


def test_files(browser, page, natives, work):
    folder, _ = natives["fendu"]
    native_bytes = open(os.path.join(folder, "SHORT.FRM"), "rb").read()
    page.send("Page.reload")
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen after a reload")
    files = page_files(page)
    check(files.get("SHORT.FRM") == len(native_bytes),
          "SHORT.FRM is kept over a reload with its new size (%s)" % files.get("SHORT.FRM"))
    downloads = os.path.join(work, "downloads")
    os.makedirs(downloads)
    browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    page.eval("document.querySelector('button[data-file=\"SHORT.FRM\"]').click()")
    target = os.path.join(downloads, "SHORT.FRM")
    deadline = time.monotonic() + 20
    while not os.path.exists(target) and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.2)
    check(os.path.exists(target) and open(target, "rb").read() == native_bytes,
          "the downloaded SHORT.FRM is the native program's file")

    # Damaged uploads: a new name and an existing one; neither changes anything.
    damaged = os.path.join(work, "upload")
    os.makedirs(damaged)
    with open(os.path.join(damaged, "SHORT.FRM"), "wb") as f:
        f.write(native_bytes[:300])
    with open(os.path.join(damaged, "BROKEN.PIN"), "wb") as f:
        f.write(b"\x07" * 100)
    document = page.send("DOM.getDocument")["root"]["nodeId"]
    node = page.send("DOM.querySelector", {"nodeId": document, "selector": "#upload"})["nodeId"]
    page.send("DOM.setFileInputFiles", {"nodeId": node, "files": [
        os.path.join(damaged, "SHORT.FRM"), os.path.join(damaged, "BROKEN.PIN")]})
    page.wait_for("document.getElementById('file-message').textContent.includes('BROKEN.PIN')",
                  what="the upload's message")
    message = page.eval("document.getElementById('file-message').textContent")
    check("SHORT.FRM is damaged and was not added" in message and
          "BROKEN.PIN is damaged and was not added" in message,
          "a damaged upload is named as damaged: " + repr(message))
    check(page_files(page) == files, "a damaged upload changes no file")
    # A sound file goes in, over the file of its name in any letter case.
    lesson = open(os.path.join(folder, "FOREIA01.PIN"), "rb").read()[:-235]
    with open(os.path.join(damaged, "foreia01.pin"), "wb") as f:
        f.write(lesson)
    page.send("DOM.setFileInputFiles", {"nodeId": node, "files": [
        os.path.join(damaged, "foreia01.pin")]})
    page.wait_for("document.getElementById('file-message').textContent.includes('replaced')",
                  what="the sound upload's message")
    check(page_files(page) == dict(files, **{"FOREIA01.PIN": len(lesson)}),
          "a sound upload replaces the file of its name: %s" % page_files(page))
    page.send("Page.reload")
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
    stored = page.eval("Array.from(suitePage.tool.FS.readFile('/data/SHORT.FRM'))")
    check(bytes(stored) == native_bytes, "SHORT.FRM is still the saved file after the upload")
    stored = page.eval("Array.from(suitePage.tool.FS.readFile('/data/FOREIA01.PIN'))")
    check(bytes(stored) == lesson, "the uploaded FOREIA01.PIN is kept over a reload")


def test_idle(browser, page):
    start_program(page, "2")
    press(page, key_events([ord("t")])[0])  # past the title, to the main menu
    page.wait_for("suitePage.keyWaits >= 2 && suitePage.waiting", what="MELDOR's main menu")
    time.sleep(1)  # the audio clock rests after half a second of silence

    def task_seconds():
        metrics = page.send("Performance.getMetrics")["metrics"]
        return next(m["value"] for m in metrics if m["name"] == "TaskDuration")

    def renderer_cpu():
        info = browser.send("SystemInfo.getProcessInfo")["processInfo"]
        return sum(p["cpuTime"] for p in info if p["type"] == "renderer")

    task0, cpu0, t0 = task_seconds(), renderer_cpu(), time.monotonic()
    time.sleep(IDLE_SECONDS)
    task1, cpu1, t1 = task_seconds(), renderer_cpu(), time.monotonic()
    main_thread = (task1 - task0) / (t1 - t0) * 100
    renderer = (cpu1 - cpu0) / (t1 - t0) * 100
    print("PAGE idle_main_thread_percent=%.3f idle_renderer_percent=%.3f" % (main_thread, renderer))
    check(main_thread <= 0.5, "idle at a menu the page's main thread works %.3f %% of the time"
          % main_thread)
    check(renderer <= 0.5, "idle at a menu the page's renderer uses %.3f %% of a core" % renderer)
    press(page, key_events([ord("Q")])[0])
    page.wait_for("suitePage.state === 'start'", what="the start screen after MELDOR")


def test_named_program(browser, url):
    """Started by a link, with no click or key first: the page measures its
    first frame, and the title waits for a key before its first tone."""
    page = Page(browser, url + "?trace=1&run=tibren")
    page.wait_for("window.suitePage && suitePage.firstFrame_ms !== null", what="the first frame")
    print("PAGE first_frame_ms=%.0f" % page.eval("suitePage.firstFrame_ms"))
    page.wait_for("!document.getElementById('sound-prompt').hidden", timeout=20,
                  what="the question for sound")
    time.sleep(0.3)
    check(not [l for l in page_trace(page) if '"tone"' in l], "no tone before the key for sound")
    waits = page.eval("suitePage.keyWaits")
    press(page, key_events([ord("x")])[0])
    page.wait_for("suitePage.tones.length > 0", what="the tune after the key for sound")
    check(page.eval("document.getElementById('sound-prompt').hidden"), "the question goes")
    check(page.eval("suitePage.keyWaits") == waits, "the key for sound is no key for the program")
    browser.send("Target.closeTarget", {"targetId": page.target})


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass


def main():
    bin_dir, site, starter = (os.path.abspath(a) for a in sys.argv[1:4])
    work = tempfile.mkdtemp(prefix="page-test-")
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    browser = Chromium()
    try:
        started = time.monotonic()
        page = Page(browser, url + "?trace=1&seed=" + SEED)
        page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
        print("PAGE start_screen_ms=%.0f" % ((time.monotonic() - started) * 1000))
        natives = test_scripts(page, bin_dir, starter, work)
        test_files(browser, page, natives, work)
        test_idle(browser, page)
        test_named_program(browser, url)
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("page tests: %d failed" % len(failures))
        return 1
    print("page tests: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
