"""The browser edition in a real headless Chromium, driven through the
DevTools protocol with real key events: the same key scripts as the native
headless programs give the same trace and the same screen; saved files
survive a reload and download byte for byte; a damaged upload is refused;
a program idle at its menu costs next to nothing; the title tune keeps its
length on the page's clock. Tabs share the one folder: saves at once in several
tabs all kept, an out-of-date tab's upload and download, a tab killed in the
middle of its save (PAGE_TAB_ROUNDS=1000 for a long run of the saves at once).

usage: page_test.py NATIVE_BIN_DIR SITE_DIR STARTER_DATA_DIR
"""
import base64
import functools
import http.server
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zipfile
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
# A change this long after a pause's deadline still belongs to its end (the
# web backend's MAX_LATE_MS).
MAX_LATE_MS = 100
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


def screen_reading(events):
    """What a screen reader is to hear, from the trace: the texts on the screen
    in screen order (rows from the top, each from the left, blanks dropped);
    a text replaces the one drawn at its place before, a clear empties the
    screen, a part taken and put back as a copy brings its texts along."""
    texts, taken, size = [], [], None

    for e in events:
        if e["ev"] == "text":
            x, y, s = e["x"], e["y"], e["s"]
            texts = [a for a in texts if (a[0], a[1]) != (x, y)] + [(x, y, s)]
        elif e["ev"] == "clear":
            texts = []
        elif e["ev"] == "get":
            x1, y1, x2, y2 = e["x1"], e["y1"], e["x2"], e["y2"]
            taken = [(a[0] - x1, a[1] - y1, a[2]) for a in texts if a[0] >= x1 and a[1] >= y1 and
                     a[0] + 8 * len(a[2]) <= x2 + 1 and a[1] + 8 <= y2 + 1]
            size = (x2 - x1 + 1, y2 - y1 + 1)
        elif e["ev"] == "put" and e["op"] == "copy" and size:
            x, y = e["x"], e["y"]
            texts = [a for a in texts
                     if not (x <= a[0] < x + size[0] and y <= a[1] < y + size[1])]
            texts += [(a[0] + x, a[1] + y, a[2]) for a in taken]
    rows = {}
    for x, y, s in texts:
        if s.strip():
            rows.setdefault(y, []).append((x, s.strip()))
    return "\n".join(" ".join(s for _, s in sorted(rows[y])) for y in sorted(rows))


def check_reading(page, what):
    """The region a screen reader announces holds the screen's texts (and
    the words of the drawings, read by speech_test.py: left out here)."""
    drawn = page.eval("suitePage.screenReading(true)")
    region = page.eval("document.getElementById('screen-text').textContent")
    expected = screen_reading([json.loads(l) for l in page_trace(page)])
    check(region == page.eval("suitePage.screenReading()"),
          "%s: the screen reader's region is not the page's reading: %r" % (what, region[:300]))
    return check(drawn == expected, "%s: the screen reader's region is the screen's texts:\n%r\n%r"
                 % (what, drawn[:300], expected[:300]))


def type_script(page, codes, reading=None):
    """Each key once the program waits for it, as a person types; with
    reading (a name), the screen reader's region checked at every wait."""
    for event in key_events(codes):
        waits = page.eval("suitePage.keyWaits")
        press(page, event)
        page.wait_for("suitePage.keyWaits > %d && suitePage.waiting" % waits, timeout=60,
                      what="the program waiting again after %s" % event["key"])
        if reading and not check_reading(page, "%s after %r" % (reading, event["key"])):
            reading = None  # one report is enough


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
        check_reading(page, program + " at its first wait")
        codes = parse_keys(keys)
        if program == "fendu":
            # The save's message, while it shows: heard as well.
            type_script(page, codes[:-1], reading=program)
            waits = page.eval("suitePage.keyWaits")
            press(page, key_events(codes[-1:])[0])
            page.wait_for("document.getElementById('screen-text').textContent"
                          ".includes('old record count')", what="the save's message heard")
            check_reading(page, "fendu's message")
            page.wait_for("suitePage.keyWaits > %d && suitePage.waiting" % waits, timeout=60,
                          what="FENDU's menu after the save")
            check_reading(page, "fendu after the save")
        else:
            type_script(page, codes, reading=program)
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
            # As heard: the changes as scheduled on the audio clock, each note
            # as long as in the native run, the first one included.
            native = [json.loads(l) for l in native_lines if '"tone"' in l]
            native = native[next(i for i, t in enumerate(native) if t["hz"] > 0):]
            heard = page.eval("suitePage.audioTimes")
            heard = heard[next(i for i, t in enumerate(heard) if t[0] > 0):]
            lengths = [round((b[1] - a[1]) * 1000) for a, b in zip(heard, heard[1:])]
            wanted = [b["t"] - a["t"] for a, b in zip(native, native[1:])]
            audible = round((heard[-1][1] - heard[0][1]) * 1000) if heard else 0
            print("PAGE tune_ms=%d tune_audio_ms=%d first_note_ms=%s"
                  % (length, audible, lengths[:1]))
            # The trace's times are the page's real time: its last change is
            # traced when the browser wakes the program after the last pause,
            # which a loaded machine makes late (the heard tune keeps its
            # length: the changes are scheduled from the pauses' deadlines).
            # So the traced tune is never short, and late by no more than the
            # backend takes a change to belong to its pause's end.
            check(TUNE_MS - 5 <= length <= audible + MAX_LATE_MS,
                  "the title tune lasts %d ms on the page (heard %d ms)" % (length, audible))
            check(len(lengths) == len(wanted) and
                  all(abs(a - b) <= 2 for a, b in zip(lengths, wanted)) and
                  abs(audible - TUNE_MS) <= 5,
                  "on the audio clock the tune lasts %d ms, its notes as natively (first %s, %s)"
                  % (audible, lengths[:1], wanted[:1]))
        press(page, key_events([ord(QUIT if program != "tibren" else "q")])[0])
        page.wait_for("suitePage.state === 'start'", what=program + " back at the start screen")
        ended = page.eval("document.getElementById('ended').textContent")
        check(ended == program.upper() + " ended.", program + ": the start screen says " + repr(ended))
    return natives


def downloaded_zips(downloads, timeout=20):
    """The zips the browser has saved into its download folder, once there is one
    (or the time is up)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline and not [n for n in os.listdir(downloads) if n.endswith(".zip")]:
        time.sleep(0.05)
    return [n for n in os.listdir(downloads) if n.endswith(".zip")]


def page_files(page):
    return page.eval("Object.fromEntries(Array.from(document.querySelectorAll('#file-list tr'))"
                     ".map(r => [r.cells[0].textContent, +r.cells[1].textContent]))")


def test_files(browser, url, page, natives, work):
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
    message = upload_message(page, [os.path.join(damaged, "SHORT.FRM"),
                                    os.path.join(damaged, "BROKEN.PIN")])
    check("SHORT.FRM is damaged and was not added" in message and
          "BROKEN.PIN is damaged and was not added" in message,
          "a damaged upload is named as damaged: " + repr(message))
    check(page_files(page) == files, "a damaged upload changes no file")
    # A sound file goes in, over the file of its name in any letter case.
    lesson = open(os.path.join(folder, "FOREIA01.PIN"), "rb").read()[:-235]
    with open(os.path.join(damaged, "foreia01.pin"), "wb") as f:
        f.write(lesson)
    upload_message(page, [os.path.join(damaged, "foreia01.pin")])
    check(page_files(page) == dict(files, **{"FOREIA01.PIN": len(lesson)}),
          "a sound upload replaces the file of its name: %s" % page_files(page))
    page.send("Page.reload")
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
    check(read_file(browser, url, "SHORT.FRM") == native_bytes,
          "SHORT.FRM is still the saved file after the upload")
    check(read_file(browser, url, "FOREIA01.PIN") == lesson,
          "the uploaded FOREIA01.PIN is kept over a reload")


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


# ---- Storage that stays, and the files panel.
def test_storage_and_panel(browser, url, bin_dir, work):
    """The first save asks the browser to keep the files and says what it
    answered; a file deleted after its confirmation is gone in every tab;
    all files in one zip; an upload named as a browser names a second
    download goes over the suite's file after a confirmation."""
    def record_persist(page):
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source":
                  "window.persistAsked = 0; if (navigator.storage) { const p ="
                  " navigator.storage.persist.bind(navigator.storage);"
                  " navigator.storage.persist = () => { window.persistAsked++; return p(); }; }"})
    page = Page(browser, url, before=record_persist)
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
    check(page.eval("window.persistAsked") == 0, "no question for storage before a save")
    start_program(page, "3")
    type_script(page, parse_keys(r" AN4400\rYQS"))
    press(page, key_events([ord("Q")])[0])
    page.wait_for("suitePage.state === 'start'", what="FENDU's end")
    page.wait_for("document.getElementById('storage').textContent !== ''", what="the storage line")
    text = page.eval("document.getElementById('storage').textContent")
    check(page.eval("window.persistAsked") == 1 and
          ("keeps" in text or "may clear" in text),
          "the first save asks for persistent storage and says the answer: %r" % text)

    # Delete, after its confirmation.
    page.eval("document.querySelector('button[data-delete=\"FOREIA03.YAL\"]').click()")
    check("FOREIA03.YAL" in page_files(page), "one press on Delete only asks")
    page.eval("document.getElementById('confirm-yes').click()")
    page.wait_for("!('FOREIA03.YAL' in Object.fromEntries(Array.from(document.querySelectorAll("
                  "'#file-list tr')).map(r => [r.cells[0].textContent, 1])))", what="the deletion")
    check(read_file(browser, url, "FOREIA03.YAL") is None, "a deleted file is gone for every tab")

    # All in one zip.
    downloads = os.path.join(work, "zip-downloads")
    os.makedirs(downloads)
    browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    page.eval("document.getElementById('download-all').click()")
    downloaded_zips(downloads)
    time.sleep(0.3)
    names = downloaded_zips(downloads)
    ok = False
    if names:
        with zipfile.ZipFile(os.path.join(downloads, names[0])) as z:
            ok = z.testzip() is None and sorted(z.namelist()) == sorted(page_files(page)) and all(
                z.read(n) == read_file(browser, url, n) for n in z.namelist())
    check(ok, "Download all gives one zip of every file, byte for byte (%s)" % names)

    # SHORT (1).FRM, as a browser names a second download, goes over SHORT.FRM.
    folder = os.path.join(work, "second")
    os.makedirs(folder)
    older = read_file(browser, url, "SHORT.FRM")[:-CHARACTER_BYTES]
    second = os.path.join(folder, "short (1).frm")
    with open(second, "wb") as f:
        f.write(older)
    message = upload_message(page, [second], replace=False)
    check(read_file(browser, url, "SHORT.FRM") != older and "kept as it was" in message,
          "a replacement answered No changes nothing: %r" % message)
    page.eval("document.getElementById('file-message').textContent = ''")
    set_upload(page, [second])
    page.wait_for("!document.getElementById('confirm').hidden", what="the question before a replacement")
    question = page.eval("document.getElementById('confirm').textContent")
    check("Replace SHORT.FRM" in question, "the replacement is asked for by the suite's name: %r"
          % question)
    page.eval("document.getElementById('confirm-yes').click()")
    page.wait_for("document.getElementById('file-message').textContent.includes('replaced')",
                  what="the replacement")
    files = page_files(page)
    check(files.get("SHORT.FRM") == len(older) and not [n for n in files if "(" in n],
          "SHORT (1).FRM replaces SHORT.FRM and leaves no stray file: %s" % files)
    browser.send("Target.closeTarget", {"targetId": page.target})


# ---- Failures told plainly.
def upload_message(page, paths, timeout=30, replace=True):
    """The upload's final message; a question before a replacement is
    answered (replace: yes)."""
    page.eval("document.getElementById('file-message').textContent = ''")
    set_upload(page, paths)
    settled = ("(() => { const m = document.getElementById('file-message').textContent;"
               " if (!document.getElementById('confirm').hidden) return 'ask';"
               " return m !== '' && !m.startsWith('Checking'); })()")
    page.wait_for(settled, timeout=timeout, what="the upload's message")
    if page.eval(settled) == "ask":
        page.eval("document.getElementById('confirm-%s').click()" % ("yes" if replace else "no"))
        page.wait_for(settled + " === true", timeout=timeout, what="the upload's message")
    return page.eval("document.getElementById('file-message').textContent")


def test_upload_reports(browser, url, work):
    """A damaged upload's report fits a screen; a file too large is refused
    unread; a file shorter than a record is said to be so."""
    page = open_tab(browser, url)
    folder = os.path.join(work, "reports")
    os.makedirs(folder)
    noise = os.path.join(folder, "SHORT.FRM")
    with open(noise, "wb") as f:
        f.write(random.Random(7).randbytes(10486))
    message = upload_message(page, [noise])
    lines = message.splitlines()
    print("PAGE damaged_upload_report lines=%d characters=%d" % (len(lines), len(message)))
    check(len(lines) <= 12 and "more finding" in message,
          "a random SHORT.FRM's report is the first findings and a count: %d lines" % len(lines))
    tiny = os.path.join(folder, "LONG.FRM")
    with open(tiny, "wb") as f:
        f.write(b"\x07" * 100)
    message = upload_message(page, [tiny])
    check("record -1" not in message and "100 bytes" in message,
          "a 100-byte file is said to be shorter than a record: " + repr(message))
    huge = os.path.join(folder, "FOREIA09.PIN")
    with open(huge, "wb") as f:
        f.truncate(50 * 1024 * 1024)
    started = time.monotonic()
    message = upload_message(page, [huge])
    seconds = time.monotonic() - started
    check("larger than" in message and seconds < 3,
          "a 50 MB file is refused unread (%.1f s): %s" % (seconds, repr(message)))
    browser.send("Target.closeTarget", {"targetId": page.target})


def test_without_indexeddb(browser, url):
    """No IndexedDB: the page says so, the programs run and save into the
    tab's memory, marked as such."""
    def hide(page):
        page.send("Page.addScriptToEvaluateOnNewDocument", {"source":
                  "Object.defineProperty(window, 'indexedDB', {value: undefined});"})
    page = Page(browser, url, before=hide)
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
    note = page.eval("document.getElementById('not-kept').hidden ? '' :"
                     " document.getElementById('not-kept').textContent")
    check("IndexedDB" in note and "download" in note, "without IndexedDB the page says so: " + repr(note))
    size = page_files(page).get("SHORT.FRM")
    start_program(page, "3")
    check(page.eval("getComputedStyle(document.querySelector('#toolbar .not-kept-mark')).display")
          != "none", "a program without IndexedDB is marked as not keeping files")
    type_script(page, parse_keys(r" AN4200\rYQS"))
    press(page, key_events([ord("Q")])[0])
    page.wait_for("suitePage.state === 'start'", what="FENDU's end without IndexedDB")
    check(page_files(page).get("SHORT.FRM") == size + CHARACTER_BYTES,
          "without IndexedDB a save lives on in the tab (%s)" % page_files(page).get("SHORT.FRM"))
    browser.send("Target.closeTarget", {"targetId": page.target})


SLOW_LINE = {"offline": False, "latency": 40, "downloadThroughput": 1600 * 1000 / 8,
             "uploadThroughput": 750 * 1000 / 8}


def slow_line(page):
    page.send("Network.enable")
    page.send("Network.setCacheDisabled", {"cacheDisabled": True})
    page.send("Network.setBypassServiceWorker", {"bypass": True})
    page.send("Network.emulateNetworkConditions", SLOW_LINE)


def test_slow_line(browser, url):
    """On a 1.6 Mbit/s line: a click while the page loads is kept and starts
    its program, whose loading shows its progress; the first frame of a
    program named by the link is measured."""
    page = Page(browser, url + "?trace=1&run=fendu", before=slow_line)
    page.wait_for("window.suitePage && suitePage.firstFrame_ms !== null", timeout=60,
                  what="the first frame on a slow line")
    print("PAGE first_frame_slow_line_ms=%.0f" % page.eval("suitePage.firstFrame_ms"))
    browser.send("Target.closeTarget", {"targetId": page.target})

    # The page's loading held at a step it cannot do without (the starter
    # data of a first visit, in a context of its own) until the click is in:
    # the click comes while the page loads, whatever the speed of the machine.
    context = browser.send("Target.createBrowserContext")["browserContextId"]

    def held_first_visit(page):
        slow_line(page)
        page.send("Fetch.enable", {"patterns": [{"urlPattern": "*/starter/index.json*"}]})

    page = Page(browser, url, before=held_first_visit, context=context)
    held = page.wait_event("Fetch.requestPaused", timeout=60)
    page.wait_for("document.getElementById('run-meldor') !== null", what="the buttons")
    state = page.eval("suitePage.state")
    page.eval("document.getElementById('run-meldor').click()")
    page.send("Fetch.continueRequest", {"requestId": held["requestId"]})
    page.send("Fetch.disable")
    seen = set()
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        seen.add(page.eval("document.getElementById('status').textContent + '|' +"
                           " document.getElementById('program-loading').textContent"))
        if page.eval("suitePage.state === 'running' && suitePage.waiting"):
            break
        time.sleep(0.05)
    check(state == "loading", "the click came while the page loaded (%s)" % state)
    check(page.eval("suitePage.state === 'running' && suitePage.waiting"),
          "a click while the page loads starts its program")
    check(any("starts as soon as" in t for t in seen) and any(" KB" in t for t in seen),
          "the waiting click and the loading's progress are shown: %s" % sorted(seen)[:6])
    browser.send("Target.closeTarget", {"targetId": page.target})
    browser.send("Target.disposeBrowserContext", {"browserContextId": context})


def test_opened_as_file(browser, site):
    page = Page(browser, "file://" + os.path.join(site, "index.html"))
    page.wait_for("document.getElementById('status') &&"
                  " document.getElementById('status').textContent !== ''", what="the file:// note")
    text = page.eval("document.getElementById('status').textContent")
    check("python3 -m http.server" in text, "opened as a file, the page says how to serve it: "
          + repr(text))
    page.eval("document.getElementById('status').textContent = ''")
    page.eval("document.getElementById('run-tibren').click()")
    check("http.server" in page.eval("document.getElementById('status').textContent"),
          "opened as a file, a program's button says why it cannot start")
    browser.send("Target.closeTarget", {"targetId": page.target})


def test_address_cleaned(browser, url):
    page = Page(browser, url + "?run=fendu")
    page.wait_for("window.suitePage && suitePage.state === 'running' && suitePage.waiting",
                  what="FENDU started by the link")
    type_script(page, parse_keys(" "))
    press(page, key_events([ord("Q")])[0])
    page.wait_for("suitePage.state === 'start'", what="FENDU's end")
    check("run=" not in page.eval("location.search"),
          "the address has no program once it ended: " + page.eval("location.href"))
    browser.send("Target.closeTarget", {"targetId": page.target})


# ---- A phone without a keyboard.
PHONE = {"width": 390, "height": 844, "deviceScaleFactor": 3, "mobile": True}
SHOTS = os.environ.get("PAGE_SHOTS")  # a folder for the screenshots of the layouts


def phone(page):
    page.send("Emulation.setDeviceMetricsOverride", PHONE)
    page.send("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})


def tap(page, selector):
    box = page.eval("(() => { const e = document.querySelector(%s); e.scrollIntoView({block:"
                    " 'nearest'}); const r = e.getBoundingClientRect();"
                    " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % json.dumps(selector))
    point = {"x": box[0], "y": box[1], "radiusX": 4, "radiusY": 4, "force": 1}
    page.send("Input.dispatchTouchEvent", {"type": "touchStart", "touchPoints": [point]})
    page.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def key_selector(code):
    c = chr(code)
    names = {13: "Enter", 8: "Backspace", 27: "Escape", 9: "Tab", 32: "Space"}
    if code in names:
        return "#key-" + names[code]
    return "#keys button[data-key=%s]" % json.dumps(c.lower())


def tap_script(page, codes):
    """Each key tapped on the screen's keyboard once the program waits for it."""
    for code in codes:
        waits = page.eval("suitePage.keyWaits")
        if chr(code).isupper():
            tap(page, "#key-Shift")
        tap(page, key_selector(code))
        page.wait_for("suitePage.keyWaits > %d && suitePage.waiting" % waits, timeout=60,
                      what="the program waiting again after a tap on %r" % chr(code))


def shoot(page, name):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        data = page.send("Page.captureScreenshot", {"format": "png"})["data"]
        with open(os.path.join(SHOTS, name), "wb") as f:
            f.write(base64.b64decode(data))


def rect(page, selector):
    return page.eval("(() => { const r = document.querySelector(%s).getBoundingClientRect();"
                     " return [r.left, r.top, r.right, r.bottom]; })()" % json.dumps(selector))


def test_phone(browser, url, bin_dir, starter, work):
    """At 390 x 844 with touch and no keyboard: the keys on the screen under
    the program's screen, both in view; TIBREN studied and tested and FENDU's
    save by taps alone, with the traces of the same keys typed; the way back."""
    page = Page(browser, url + "?trace=1&seed=" + SEED, before=phone)
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the phone's start screen")
    shoot(page, "phone-start.png")
    folder = os.path.join(work, "phone-native")  # one folder for both, as the page's
    shutil.copytree(starter, folder)
    for program, button, keys in (("tibren", "#run-tibren", "xSNQB1QQq"),
                                  ("fendu", "#run-fendu", r" AN4300\rYQSQ")):
        trace = os.path.join(work, "phone-%s.trace" % program)
        subprocess.run([os.path.join(bin_dir, program), "--headless", "--keys", keys, "--seed", SEED,
                        "--trace", trace], cwd=folder, stdout=subprocess.DEVNULL, timeout=60)
        tap(page, button)
        page.wait_for("suitePage.state === 'running' && suitePage.waiting", timeout=60,
                      what=program + " started by a tap")
        screen, keyboard = rect(page, "#screen"), rect(page, "#keys")
        fits = (0 <= screen[0] and screen[2] <= 390.5 and 0 <= keyboard[1] and keyboard[3] <= 844.5
                and screen[3] <= keyboard[1] + 0.5 and screen[2] - screen[0] >= 380)
        check(fits, "%s: screen %s and keys %s both fit 390 x 844, the keys under the screen"
              % (program, screen, keyboard))
        shoot(page, "phone-%s.png" % program)
        codes = parse_keys(keys)
        tap_script(page, codes[:-1])
        expected = without_time(open(trace).read().splitlines())
        last_key = max(i for i, e in enumerate(expected) if e["ev"] == "key")
        got = without_time(page_trace(page))
        check(got == expected[:last_key],
              "%s: the taps give the trace of the same keys typed (%d events, %d expected)"
              % (program, len(got), last_key))
        tap(page, key_selector(codes[-1]))
        page.wait_for("suitePage.state === 'start'", what=program + " ended by a tap")
    check(page_files(page).get("SHORT.FRM", 0) % CHARACTER_BYTES == 0 and
          4300 in character_numbers(bin_dir, work, read_file(browser, url, "SHORT.FRM")),
          "FENDU's save by taps is kept")
    # The way back, with a program in the middle of its work.
    tap(page, "#run-meldor")
    page.wait_for("suitePage.state === 'running' && suitePage.waiting", what="MELDOR by a tap")
    check(page.eval("!document.getElementById('leave').hidden && "
                    "document.getElementById('leave').getBoundingClientRect().top >= 0"),
          "the way back to the start page is in view")
    tap(page, "#leave")
    check(page.eval("suitePage.state") == "running", "one tap on the way back only asks")
    tap(page, "#leave")
    page.wait_for("suitePage.state === 'start'", what="the start page after the way back")
    check(page.eval("document.getElementById('ended').textContent") == "MELDOR ended.",
          "the way back ends the program as its window's closing does")
    # A tablet across: both fit as well.
    page.send("Emulation.setDeviceMetricsOverride",
              {"width": 1024, "height": 768, "deviceScaleFactor": 2, "mobile": True})
    tap(page, "#run-fendu")
    page.wait_for("suitePage.state === 'running' && suitePage.waiting", what="FENDU on a tablet")
    time.sleep(0.3)
    screen, keyboard = rect(page, "#screen"), rect(page, "#keys")
    check(screen[3] <= keyboard[1] + 0.5 and keyboard[3] <= 768.5 and screen[3] - screen[1] >= 300,
          "on a tablet across the screen %s and the keys %s both fit" % (screen, keyboard))
    shoot(page, "tablet-fendu.png")
    browser.send("Target.closeTarget", {"targetId": page.target})


# ---- Taps on the picture itself, and writing with a finger.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import starter_strokes  # noqa: E402

WRITE_SEED = "2"  # the first word of the test with this seed is 你好 (32, 82)


def screen_point(page, x, y):
    """The page's point over the screen's pixel (x, y)."""
    left, top, right, bottom = rect(page, "#screen")
    return {"x": left + (x + 0.5) * (right - left) / 320, "y": top + (y + 0.5) * (bottom - top) / 200,
            "radiusX": 2, "radiusY": 2, "force": 1}


def touch_drag(page, points):
    """A finger pressed at the first screen point, moved along, lifted."""
    page.send("Input.dispatchTouchEvent",
              {"type": "touchStart", "touchPoints": [screen_point(page, *points[0])]})
    for point in points[1:]:
        page.send("Input.dispatchTouchEvent",
                  {"type": "touchMove", "touchPoints": [screen_point(page, *point)]})
    page.send("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


TRACED = "(suitePage.running || suitePage.last).FS.readFile('/trace.jsonl', {encoding: 'utf8'})"


def traced_count(page, event):
    """How many events of this kind the page's trace holds so far."""
    return page.eval("%s.split('\"ev\":\"%s\"').length - 1" % (TRACED, event))


def tap_screen(page, x, y):
    """A tap on the screen's pixel (x, y): its key taken, and the program waiting again."""
    keys = traced_count(page, "key")
    touch_drag(page, [(x, y)])
    page.wait_for("%s.split('\"ev\":\"key\"').length - 1 > %d && suitePage.waiting"
                  % (TRACED, keys), timeout=60, what="the key of a tap at %d,%d" % (x, y))


def test_phone_taps_and_writing(browser, url, bin_dir, starter, work):
    """At 390 x 844 with touch: a test answered by tapping its lines on the
    picture gives the trace of the same keys typed; with "Write the
    characters", 你好 is written with a finger, stroke by stroke, with a miss
    and a hint, and graded."""
    page = Page(browser, url + "?trace=1&seed=" + SEED, before=phone)
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the phone's start screen")
    folder = os.path.join(work, "phone-taps")
    shutil.copytree(starter, folder)
    # Both folders with their ZUZO.SHU made by a first start, whichever test came before.
    subprocess.run([os.path.join(bin_dir, "tibren"), "--headless", "--keys", "xQ"], cwd=folder,
                   stdout=subprocess.DEVNULL, timeout=60)
    tap(page, "#run-tibren")
    page.wait_for("suitePage.state === 'running' && suitePage.waiting", timeout=60,
                  what="TIBREN's first start")
    tap(page, "#leave")
    tap(page, "#leave")
    page.wait_for("suitePage.state === 'start'", what="the start page after the first start")
    trace = os.path.join(work, "phone-taps.trace")
    subprocess.run([os.path.join(bin_dir, "tibren"), "--headless", "--keys", "xB1234Q", "--seed",
                    SEED, "--trace", trace], cwd=folder, stdout=subprocess.DEVNULL, timeout=60)
    tap(page, "#run-tibren")
    page.wait_for("suitePage.state === 'running' && suitePage.waiting", timeout=60,
                  what="TIBREN started by a tap")
    tap_script(page, [ord("x")])  # the title takes a key
    # B, then the four English lines 1..4; Q on "Quit" ends the questions.
    for x, y in ((60, 143), (100, 103), (100, 123), (100, 143), (100, 163)):
        tap_screen(page, x, y)
    expected = without_time(open(trace).read().splitlines())
    got = [e for e in without_time(page_trace(page)) if e["ev"] != "pointer"]
    last_key = max(i for i, e in enumerate(expected) if e["ev"] == "key")
    differs = next((i for i, (a, b) in enumerate(zip(got, expected[:last_key])) if a != b), None)
    check(got[:last_key] == expected[:last_key],
          "taps on the picture give the trace of the same keys typed (%d events, %d expected;"
          " first difference at %s: %s / %s)" % (len(got), last_key, differs,
                                                 differs is not None and got[differs],
                                                 differs is not None and expected[differs]))
    tap(page, "#leave")
    tap(page, "#leave")
    page.wait_for("suitePage.state === 'start'", what="the start page after the taps")
    browser.send("Target.closeTarget", {"targetId": page.target})

    # Writing: 你 with its second stroke first (a miss), then as it is; 好
    # after three misses of its first stroke (the hint), then as it is.
    page = Page(browser, url + "?trace=1&seed=" + WRITE_SEED, before=phone)
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
    page.eval("(() => { const b = document.getElementById('choice-write');"
              " if (!b.checked) b.click(); })()")
    tap(page, "#run-tibren")
    page.wait_for("suitePage.state === 'running' && suitePage.waiting", timeout=60,
                  what="TIBREN started to write")
    tap_script(page, [ord("x")])
    tap_screen(page, 60, 143)  # B
    ni, hao = starter_strokes.strokes_of(32), starter_strokes.strokes_of(82)

    # One wait-key a stroke: the program traces none while the finger is down.
    traced = TRACED
    waits_traced = traced + ".split('\"wait-key\"').length"

    def stroke(points, shot=None):
        waits = page.eval(waits_traced)
        touch_drag(page, points)
        page.wait_for("%s > %d && suitePage.waiting" % (waits_traced, waits), timeout=60,
                      what="the program waiting after a stroke")
        if shot:
            shoot(page, shot)

    stroke(starter_strokes.drag_points(ni[1]), "phone-write-miss.png")
    for s in ni:
        stroke(starter_strokes.drag_points(s))
    wrong = starter_strokes.drag_points(hao[-1])
    for n in range(3):
        stroke(wrong, "phone-write-hint.png" if n == 2 else None)
    for s in hao[:-1]:
        stroke(starter_strokes.drag_points(s))
    touch_drag(page, starter_strokes.drag_points(hao[-1]))
    page.wait_for(traced + ".includes('\"y\":96,\"s\":\"Again\"')", timeout=60,
                  what="the word's grade")
    shoot(page, "phone-write-done.png")
    events = without_time(page_trace(page))
    texts = [e["s"] for e in events if e["ev"] == "text" and e["x"] == 8 and e["y"] == 96]
    check("Missed" in texts and "Again" in texts,
          "你好 written with a finger: a miss, a hint and the grade (%s)" % texts[-3:])
    lines = [e for e in events if e["ev"] == "line" and e["x1"] >= 152 and e["y1"] >= 36]
    check(len(lines) > 40, "the strokes drawn in the grid (%d lines)" % len(lines))
    tap(page, "#leave")
    tap(page, "#leave")
    page.wait_for("suitePage.state === 'start'", what="the start page after writing")
    browser.send("Target.closeTarget", {"targetId": page.target})


# ---- A page that explains itself, and works by keyboard.
TAB = {"key": "Tab", "code": "Tab", "windowsVirtualKeyCode": 9}
FOCUSED = ("(() => { const e = document.activeElement; return e ? (e.id || e.getAttribute("
           "'aria-label') || e.tagName) : ''; })()")


def test_help_and_keyboard(browser, url):
    """The start page's help says what each program is for, the keys, where
    the files live and the phone's keys, and links to the manual's section;
    the files panel and the on-screen keys are reached by Tab and named, and
    a focused on-screen key works by Enter as by a tap."""
    page = Page(browser, url + "?trace=1&keys")
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
    page.eval("document.getElementById('help').open = true")
    help_text = page.eval("document.getElementById('help').textContent")
    wanted = ["TIBREN", "MELDOR", "FENDU", "Q", "Alt+Enter", "Ctrl+F5", "this browser",
              "keys under the screen"]
    check(all(w in help_text for w in wanted),
          "the help names %s" % [w for w in wanted if w not in help_text])
    check(page.eval("fetch(document.getElementById('manual-link').href.split('#')[0])"
                    ".then(r => r.text()).then(t => t.includes('id=\"the-browser-edition\"'))"),
          "the help links to the manual's section on the browser edition")
    shoot(page, "desktop-help.png")
    reached = []
    for _ in range(80):
        press(page, TAB)
        reached.append(page.eval(FOCUSED))
    wanted = ["upload-button", "download-all", "Download SHORT.FRM", "Delete SHORT.FRM", "SUMMARY"]
    check(all(w in reached for w in wanted),
          "Tab reaches the files panel: %s missing" % [w for w in wanted if w not in reached])
    start_program(page, "3")
    names = page.eval("Array.from(document.querySelectorAll('#keys button')).map(b =>"
                      " b.getAttribute('aria-label') || b.textContent.trim())")
    check(names and all(n.strip() for n in names) and "Backspace" in names and "Cursor up" in names,
          "every on-screen key is named: %s" % names[:12])
    press(page, dict(TAB, modifiers=8))
    check(page.eval(FOCUSED) == "leave", "Shift+Tab moves from the program to the page's buttons")
    for _ in range(12):
        if page.eval("document.activeElement.closest('#keys') !== null"):
            break
        press(page, TAB)
    first = page.eval("document.activeElement.dataset.key || ''")
    taken = page.eval("suitePage.keysTaken")
    press(page, {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13, "text": "\r"})
    page.wait_for("suitePage.keysTaken > %d" % taken, what="the focused key taken")
    codes = [json.loads(l)["code"] for l in page_trace(page) if '"key"' in l]
    check(first == "1" and codes[-1:] == [ord("1")],
          "Enter on the focused on-screen key %r gives that key (%s)" % (first, codes[-1:]))
    press(page, {"key": "Escape", "code": "Escape", "windowsVirtualKeyCode": 27})
    check(page.eval("document.activeElement === document.body"), "Esc goes back to the program")
    press(page, key_events([ord("Q")])[0])
    page.wait_for("suitePage.state === 'start'", what="FENDU's end")
    browser.send("Target.closeTarget", {"targetId": page.target})


# ---- Install and offline.
def serve(site):
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def test_site_files(site):
    """Every file has its .gz beside it, the same bytes once unpacked; the
    page's weight, both ways."""
    listed = json.load(open(os.path.join(site, "site.json")))
    sound = all(os.path.isfile(os.path.join(site, name + ".gz")) and
                zlib.decompress(open(os.path.join(site, name + ".gz"), "rb").read(), 31) ==
                open(os.path.join(site, name), "rb").read() for name in listed["files"])
    check(sound, "every file of the site has its .gz beside it")
    start_screen = ("index.html", "page.js", "page.css", "folder.js", "disk.js", "zip.js", "load.js", "sound.js",
                    "screen_text.js", "files.js", "keys.js", "choices.js", "course.js", "notice.js",
                    "update.js", "lookup.js", "site.json", "favicon.svg")
    visit = [n for n in listed["files"] if n in start_screen]
    program = visit + ["fendu.js", "fendu.wasm"]
    print("PAGE weight site_bytes=%d site_gzip_bytes=%d start_screen_bytes=%d start_gzip=%d "
          "fendu_visit_bytes=%d fendu_visit_gzip=%d" % (
              listed["bytes"], listed["gzip_bytes"],
              sum(listed["files"][n][0] for n in visit), sum(listed["files"][n][1] for n in visit),
              sum(listed["files"][n][0] for n in program),
              sum(listed["files"][n][1] for n in program)))


def site_in_worker_cache(page):
    """The service worker registered and the site in its cache, the page
    under its control."""
    page.eval("suitePage.registerWorker()")
    page.wait_for("navigator.serviceWorker.ready.then(async (r) => { const names = await"
                  " caches.keys(); if (names.length !== 1) return false; const c = await"
                  " caches.open(names[0]); return (await c.keys()).length > 10 &&"
                  " !!navigator.serviceWorker.controller || (location.reload(), false); })",
                  timeout=60, what="the site in the service worker's cache")


def test_installable_and_offline(browser, site):
    """A manifest that makes the page installable; after a first visit the
    service worker keeps the site, and the page and a program work with the
    server gone."""
    server, url = serve(site)
    try:
        page = Page(browser, url)
        page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
        errors = page.send("Page.getInstallabilityErrors").get("installabilityErrors", [])
        check(not errors, "the page is installable: %s" % errors)
        site_in_worker_cache(page)
    finally:
        server.shutdown()
        server.server_close()
    page.send("Page.reload")
    page.wait_for("window.suitePage && suitePage.state === 'start'", timeout=30,
                  what="the start screen offline")
    start_program(page, "3")
    check(page.eval("suitePage.state === 'running'"), "offline, a program starts from the cache")
    browser.send("Target.closeTarget", {"targetId": page.target})


# ---- One folder, many tabs.
# Each FENDU tab appends characters of its own numbers, each MELDOR tab screens
# to the first lesson; every round all tabs save at once.
TAB_ROUNDS = int(os.environ.get("PAGE_TAB_ROUNDS", "2"))
SCREEN_BYTES = 235
CHARACTER_BYTES = 214


def open_tab(browser, url):
    page = Page(browser, url)
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="a new tab's start screen")
    return page


def read_file(browser, url, name):
    """A file as a tab opened now finds it."""
    page = open_tab(browser, url)
    data = page.eval("suitePage.files.under(false, (c) => { const p = '/data/%s';"
                     " if (!c.FS.analyzePath(p).exists) return null;"
                     " const b = c.FS.readFile(p); let s = '';"
                     " for (let i = 0; i < b.length; i++) s += String.fromCharCode(b[i]);"
                     " return btoa(s); })" % name)
    browser.send("Target.closeTarget", {"targetId": page.target})
    return None if data is None else base64.b64decode(data)


def character_numbers(bin_dir, work, data):
    path = os.path.join(work, "numbers.FRM")
    with open(path, "wb") as f:
        f.write(data)
    dump = subprocess.run([os.path.join(bin_dir, "cardtool"), "dump", path], capture_output=True,
                          text=True, check=True).stdout
    return [int(l.split()[1]) for l in dump.splitlines() if l.startswith("dictionaryNumber ")]


def sound(bin_dir, work, name, data):
    path = os.path.join(work, name)
    with open(path, "wb") as f:
        f.write(data)
    return subprocess.run([os.path.join(bin_dir, "cardtool"), "check", path],
                          capture_output=True).returncode == 0


def send_keys(page, codes):
    """Typed ahead, as fast as the keyboard sends them."""
    for event in key_events(codes):
        press(page, event)


def wait_keys_taken(pages, targets, timeout):
    deadline = time.monotonic() + timeout
    for page, target in zip(pages, targets):
        page.wait_for("suitePage.keysTaken >= %d && suitePage.waiting" % target,
                      timeout=max(1, deadline - time.monotonic()),
                      what="every key of the round taken")


def save_keys(program, number):
    if program == "fendu":
        return parse_keys(r"AN%d\rYQS" % number)
    return parse_keys(r"AS%d\rxQS" % number)


# New screen numbers for the first lesson (15 screens): up to 69 screens in all,
# the most a lesson holds.
FIRST_SCREEN, LAST_SCREEN = 16, 69


def put_file(page, work, name, data):
    """Through the page's upload."""
    folder = os.path.join(work, "put")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)
    upload_message(page, [os.path.join(folder, name)])


def test_tabs(browser, url, bin_dir, work):
    """Tabs saving at once in one folder lose nothing: two FENDU and one MELDOR,
    then two MELDOR, each round all of them together. PAGE_TAB_ROUNDS sets the
    rounds of each (a long run: 1000)."""
    check_tab = open_tab(browser, url)
    short0 = character_numbers(bin_dir, work, read_file(browser, url, "SHORT.FRM"))
    lesson0 = read_file(browser, url, "FOREIA01.PIN")
    saved_numbers, started = [], time.monotonic()
    next_number = iter(range(6000, 9999))
    screens = {"next": FIRST_SCREEN, "saved": 0, "lost": 0}

    def check_lesson():
        """The screens saved since the lesson was last put back, all there."""
        lesson = read_file(browser, url, "FOREIA01.PIN")
        count = screens["next"] - FIRST_SCREEN
        screens["saved"] += count
        if len(lesson) != len(lesson0) + count * SCREEN_BYTES or not sound(
                bin_dir, work, "FOREIA01.PIN", lesson):
            screens["lost"] += count - (len(lesson) - len(lesson0)) // SCREEN_BYTES
            check(False, "every tab's lesson screen is kept and the lesson sound (%d of %d)"
                  % ((len(lesson) - len(lesson0)) // SCREEN_BYTES, count))
        put_file(check_tab, work, "FOREIA01.PIN", lesson0)
        screens["next"] = FIRST_SCREEN

    for programs in (["fendu", "fendu", "meldor"], ["meldor", "meldor"]):
        tabs = [open_tab(browser, url) for _ in programs]
        targets = []
        for tab, program in zip(tabs, programs):
            start_program(tab, "3" if program == "fendu" else "2")
            send_keys(tab, parse_keys(" " if program == "fendu" else "t"))
            targets.append(1)
        wait_keys_taken(tabs, targets, 30)
        for _ in range(TAB_ROUNDS):
            if screens["next"] + programs.count("meldor") > LAST_SCREEN + 1:
                check_lesson()
            for k, (tab, program) in enumerate(zip(tabs, programs)):
                if program == "fendu":
                    number = next(next_number)
                    saved_numbers.append(number)
                else:
                    number = screens["next"]
                    screens["next"] += 1
                keys = save_keys(program, number)
                send_keys(tab, keys)
                targets[k] += len(keys)
            wait_keys_taken(tabs, targets, 60)
        for tab in tabs:
            browser.send("Target.closeTarget", {"targetId": tab.target})
    check_lesson()
    seconds = time.monotonic() - started
    short = read_file(browser, url, "SHORT.FRM")
    numbers = character_numbers(bin_dir, work, short)
    missing = sorted(set(saved_numbers) - set(numbers))
    print("PAGE tabs rounds=%d character_saves=%d screen_saves=%d seconds=%.0f "
          "characters_missing=%d screens_missing=%d"
          % (TAB_ROUNDS, len(saved_numbers), screens["saved"], seconds, len(missing),
             screens["lost"]))
    check(not missing and len(numbers) == len(short0) + len(saved_numbers),
          "every tab's character is kept (%d missing: %s)" % (len(missing), missing[:10]))
    check(sound(bin_dir, work, "SHORT.FRM", short), "the character file the tabs saved is sound")
    browser.send("Target.closeTarget", {"targetId": check_tab.target})


def set_upload(page, paths):
    document = page.send("DOM.getDocument")["root"]["nodeId"]
    node = page.send("DOM.querySelector", {"nodeId": document, "selector": "#upload"})["nodeId"]
    page.send("DOM.setFileInputFiles", {"nodeId": node, "files": paths})


def test_stale_tab(browser, url, bin_dir, work):
    """A tab opened before another one saved: its upload changes the uploaded
    file only, its download hands out the file as it is now."""
    stale = open_tab(browser, url)
    other = open_tab(browser, url)
    start_program(other, "1")
    type_script(other, parse_keys("xdL1Q"))  # TIBREN writes ZUZO.SHU
    press(other, key_events([ord("q")])[0])
    other.wait_for("suitePage.state === 'start'", what="TIBREN's end")
    start_program(other, "3")
    type_script(other, parse_keys(r" AN6999\rYQS"))
    saved = read_file(browser, url, "SHORT.FRM")
    settings = read_file(browser, url, "ZUZO.SHU")
    lesson = read_file(browser, url, "FOREIA02.PIN")[:-SCREEN_BYTES]
    folder = os.path.join(work, "stale")
    os.makedirs(folder)
    with open(os.path.join(folder, "FOREIA02.PIN"), "wb") as f:
        f.write(lesson)
    stale.eval("window.SuiteFolder && (SuiteFolder.onChange = () => {})")  # no word from the other
    upload_message(stale, [os.path.join(folder, "FOREIA02.PIN")])
    check(settings is not None and read_file(browser, url, "ZUZO.SHU") == settings,
          "a stale tab's upload leaves another tab's new file")
    check(read_file(browser, url, "SHORT.FRM") == saved,
          "a stale tab's upload leaves another tab's save")
    check(read_file(browser, url, "FOREIA02.PIN") == lesson, "the stale tab's upload is kept")
    downloads = os.path.join(work, "stale-downloads")
    os.makedirs(downloads)
    browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
    stale.eval("document.querySelector('button[data-file=\"SHORT.FRM\"]').click()")
    target = os.path.join(downloads, "SHORT.FRM")
    deadline = time.monotonic() + 20
    while not os.path.exists(target) and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(0.2)
    check(os.path.exists(target) and open(target, "rb").read() == saved,
          "a stale tab's download is the file as it is now")
    for page in (stale, other):
        browser.send("Target.closeTarget", {"targetId": page.target})


def test_killed_mid_save(browser, url, bin_dir, work):
    """A tab that ends in the middle of its save (holding the folder's lock)
    leaves the files sound and the lock free for the next tab."""
    doomed = open_tab(browser, url + "?savedelay=3000")
    start_program(doomed, "3")
    send_keys(doomed, parse_keys(r" AN6801\rYQS"))
    doomed.wait_for("window.SuiteFolder.saving > 0", what="the doomed tab's save", timeout=30)
    try:
        doomed.send("Page.crash", timeout=2)
    except Exception:
        pass
    browser.send("Target.closeTarget", {"targetId": doomed.target})
    survivor = open_tab(browser, url)
    start_program(survivor, "3")
    started = time.monotonic()
    type_script(survivor, parse_keys(r" AN6802\rYQS"))
    print("PAGE save_after_killed_tab_ms=%.0f" % ((time.monotonic() - started) * 1000))
    short = read_file(browser, url, "SHORT.FRM")
    numbers = character_numbers(bin_dir, work, short)
    check(6802 in numbers and 6801 not in numbers and sound(bin_dir, work, "SHORT.FRM", short),
          "after a tab killed mid-save the next tab's save is kept, the file sound")
    names = survivor.eval("Array.from(document.querySelectorAll('#file-list tr'))"
                          ".map(r => r.cells[0].textContent)")
    check(not [n for n in names if ".tmp-" in n], "no copy left behind: %s" % names)
    browser.send("Target.closeTarget", {"targetId": survivor.target})


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the site as a server set up as the manual says would: a file's
    .gz beside it, when there is one and the browser takes gzip."""
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript",
                             ".webmanifest": "application/manifest+json"})
    missing = []  # the paths asked for and not found

    def log_message(self, *args):
        pass

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if (os.path.isfile(path) and os.path.isfile(path + ".gz")
                and "gzip" in self.headers.get("Accept-Encoding", "")):
            f = open(path + ".gz", "rb")
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            self.send_header("Vary", "Accept-Encoding")
            self.end_headers()
            return f
        return super().send_head()

    def send_error(self, code, message=None, explain=None):
        if code == 404:
            QuietHandler.missing.append(self.path)
        super().send_error(code, message, explain)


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
        test_files(browser, url, page, natives, work)
        test_idle(browser, page)
        test_named_program(browser, url)
        test_upload_reports(browser, url, work)
        test_without_indexeddb(browser, url)
        test_slow_line(browser, url)
        test_opened_as_file(browser, site)
        test_address_cleaned(browser, url)
        test_storage_and_panel(browser, url, bin_dir, work)
        test_help_and_keyboard(browser, url)
    finally:
        browser.close()
    test_site_files(site)
    browser = Chromium()
    try:
        test_installable_and_offline(browser, site)
    finally:
        browser.close()
    # Tabs, and a phone: browsers of their own, whose folders start from the
    # starter data.
    browser = Chromium()
    try:
        test_stale_tab(browser, url, bin_dir, work)
        test_tabs(browser, url, bin_dir, work)
        test_killed_mid_save(browser, url, bin_dir, work)
    finally:
        browser.close()
    browser = Chromium()
    try:
        test_phone(browser, url, bin_dir, starter, work)
        test_phone_taps_and_writing(browser, url, bin_dir, starter, work)
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    check(not QuietHandler.missing, "every file the page asked for is there: %s"
          % sorted(set(QuietHandler.missing)))
    if failures:
        print("page tests: %d failed" % len(failures))
        return 1
    print("page tests: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
