"""The page on a folder of the user's own, in a real headless Chromium. The
directory picker needs a person's click on a real dialog, so the test hands
the page a folder of the origin's private file system in its place
(showDirectoryPicker replaced before the page loads); the page's own button
is clicked. Then: the starter files go into that folder, FENDU saves there
byte for byte as natively, the files that are not the programs' stay as they
were, a second tab follows the choice, the choice outlives a reload, a file a
desktop program changed between two runs is read afresh, a change meeting a
file changed meanwhile goes beside it, the browser's question after a
restart is asked by a click, and the way back to the browser's store. A
browser without the picker shows no choice.

usage: disk_test.py NATIVE_BIN_DIR SITE_DIR STARTER_DATA_DIR
"""
import base64
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Chromium, Page  # noqa: E402
from page_test import (check, failures, key_events, parse_keys, press, serve,  # noqa: E402
                       start_program, type_script)

FOLDER = "chosen"
# The folder the picker gives, and a browser that asks again for leave to use
# a folder chosen before (as after a restart) until a click allows it.
PICKER = """
window.showDirectoryPicker = async () =>
  (await navigator.storage.getDirectory()).getDirectoryHandle('%s', { create: true });
const asked = FileSystemHandle.prototype.queryPermission;
FileSystemHandle.prototype.queryPermission = function (options) {
  return localStorage.getItem('askAgain') ? Promise.resolve('prompt') : asked.call(this, options);
};
FileSystemHandle.prototype.requestPermission = async function () {
  if (!navigator.userActivation.isActive) throw new DOMException('no click', 'SecurityError');
  localStorage.removeItem('askAgain');
  return 'granted';
};
""" % FOLDER
NO_PICKER = "delete Window.prototype.showDirectoryPicker; delete window.showDirectoryPicker;"
# Not the programs' files: left as they are, whatever the page does.
FOREIGN = {"notes.odt": b"PK\x03\x04 not a lesson", ".ZUZO.LCK": b"",
           ".stignore": b".ZUZO.LCK\n", "SHORT.FRM.tmp-0a1b2c": b"half a save"}
DIRECTORY = "(await (await navigator.storage.getDirectory()).getDirectoryHandle('%s', " \
            "{ create: true }))" % FOLDER


def folder_files(page):
    """The folder's files (name -> bytes) and its subfolders' names."""
    found = page.eval("""(async () => {
      const files = {}, folders = [];
      for await (const [name, h] of %s.entries()) {
        if (h.kind === 'directory') { folders.push(name); continue; }
        const b = new Uint8Array(await (await h.getFile()).arrayBuffer());
        let s = ''; for (const x of b) s += String.fromCharCode(x);
        files[name] = btoa(s);
      }
      return { files, folders };
    })()""" % DIRECTORY)
    return {n: base64.b64decode(b) for n, b in found["files"].items()}, found["folders"]


def put(page, name, data, folder=None):
    """A file written into the folder as another program would."""
    where = DIRECTORY if folder is None else \
        "(await %s.getDirectoryHandle('%s', { create: true }))" % (DIRECTORY, folder)
    page.eval("""(async () => {
      const w = await (await %s.getFileHandle('%s', { create: true })).createWritable();
      await w.write(Uint8Array.from(atob('%s'), (c) => c.charCodeAt(0))); await w.close();
    })()""" % (where, name, base64.b64encode(data).decode()))


def click(page, selector):
    """A person's click on the element (the browser counts it as one)."""
    box = page.eval("(() => { const e = document.querySelector('%s'); e.scrollIntoView({ block: 'center' });"
                    " const r = e.getBoundingClientRect();"
                    " return [r.x + r.width / 2, r.y + r.height / 2]; })()" % selector)
    for kind in ("mousePressed", "mouseReleased"):
        page.send("Input.dispatchMouseEvent", {"type": kind, "x": box[0], "y": box[1],
                                               "button": "left", "clickCount": 1})


def text(page, element):
    return page.eval("document.getElementById('%s').textContent" % element)


def shown(page, element):
    return page.eval("(() => { const e = document.getElementById('%s');"
                     " return !!e && e.offsetParent !== null; })()" % element)


def listed(page):
    return page.eval("Array.from(document.querySelectorAll('#file-list tr'))"
                     ".map(r => r.cells[0].textContent)")


def browser_store(page):
    """The files kept in the browser's own store: name -> size."""
    return page.eval("""new Promise((resolve) => {
      const r = indexedDB.open('/data');
      r.onsuccess = () => {
        const got = {}, t = r.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').openCursor();
        t.onsuccess = () => { const c = t.result; if (!c) { r.result.close(); return resolve(got); }
          const key = String(c.key);
          if (key.startsWith('/data/') && !key.startsWith('/data/.')) got[key.slice(6)] = c.value.contents.length;
          c.continue(); };
      };
    })""")


def fendu_saves(page, number, then=None):
    """FENDU in the page: character `number` added (AN...); with `then`,
    then(), and character number + 2 added in the same run; then left."""
    start_program(page, "3")
    type_script(page, parse_keys(r" AN%d\rYQS" % number))
    if then:
        then()
        type_script(page, parse_keys(r"AN%d\rYQS" % (number + 2)))
    press(page, key_events([ord("Q")])[0])
    page.wait_for("suitePage.state === 'start' && !suitePage.files.held",
                  what="the start screen after FENDU")


def native_fendu(bin_dir, folder, number):
    subprocess.run([os.path.join(bin_dir, "fendu"), "--headless", "--keys", r" AN%d\rYQSQ" % number],
                   cwd=folder, stdout=subprocess.DEVNULL, check=False, timeout=60)


def numbers(bin_dir, work, data):
    path = os.path.join(work, "numbers.FRM")
    with open(path, "wb") as f:
        f.write(data)
    dump = subprocess.run([os.path.join(bin_dir, "cardtool"), "dump", path], capture_output=True,
                          text=True, check=True).stdout
    return [int(l.split()[1]) for l in dump.splitlines() if l.startswith("dictionaryNumber ")]


def test_folder(browser, url, bin_dir, starter, work):
    starters = {n: open(os.path.join(starter, n), "rb").read()
                for n in os.listdir(starter) if not n.startswith(".")}
    page = Page(browser, url, before=lambda p: p.send(
        "Page.addScriptToEvaluateOnNewDocument", {"source": PICKER}))
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
    in_browser = browser_store(page)
    for name, data in FOREIGN.items():
        put(page, name, data)
    # A lesson of the user's own under a starter file's name: kept.
    own = starters["FOREIA02.PIN"]
    put(page, "FOREIA01.PIN", own)
    put(page, "a.jpg", b"\xff\xd8 a picture", folder="photos")
    other = Page(browser, url, before=lambda p: p.send(
        "Page.addScriptToEvaluateOnNewDocument", {"source": PICKER}))
    other.wait_for("window.suitePage && suitePage.state === 'start'", what="a second tab")
    check(shown(page, "place-choose") and text(page, "place-choose") == "Use a folder on this computer…",
          "the choice of a folder is offered")

    click(page, "#place-choose")
    page.wait_for("document.getElementById('file-message').textContent.includes('now in the folder')",
                  what="the folder taken")
    files, folders = folder_files(page)
    check(all(files.get(n) == b for n, b in starters.items() if n != "FOREIA01.PIN") and
          files.get("FOREIA01.PIN") == own and "FOREIA01.PIN" not in text(page, "file-message"),
          "the starter files the folder lacked went in, none over a file: %s, %r"
          % (sorted(files), text(page, "file-message")))
    check(text(page, "files-heading") == "Files in the folder " + FOLDER and
          sorted(listed(page)) == sorted(list(starters) + ["notes.odt"]),
          "the panel lists the folder's files: %s" % listed(page))
    other.wait_for("document.getElementById('files-heading').textContent.includes('%s')" % FOLDER,
                   what="the second tab on the folder too")

    # FENDU saves into the folder what it saves natively.
    native = os.path.join(work, "native")
    shutil.copytree(starter, native)
    fendu_saves(page, 4200)
    native_fendu(bin_dir, native, 4200)
    files, _ = folder_files(page)
    check(files.get("SHORT.FRM") == open(os.path.join(native, "SHORT.FRM"), "rb").read(),
          "the folder's SHORT.FRM holds FENDU's save byte for byte")
    # While FENDU runs, a desktop program adds a character: read afresh at
    # FENDU's next save.
    def desktop_adds():  # between FENDU's 4201 and its 4203
        with open(os.path.join(native, "SHORT.FRM"), "wb") as f:
            f.write(folder_files(page)[0]["SHORT.FRM"])
        native_fendu(bin_dir, native, 4202)
        put(page, "SHORT.FRM", open(os.path.join(native, "SHORT.FRM"), "rb").read())
    fendu_saves(page, 4201, then=desktop_adds)
    native_fendu(bin_dir, native, 4203)
    files, folders = folder_files(page)
    check(files.get("SHORT.FRM") == open(os.path.join(native, "SHORT.FRM"), "rb").read(),
          "a file changed in the folder while FENDU runs is read afresh: %s"
          % numbers(bin_dir, work, files.get("SHORT.FRM", b""))[-4:])
    check(all(files.get(n) == b for n, b in FOREIGN.items()) and folders == ["photos"] and
          not any(re.search(r"\.crswap$|\.tmp-", n) for n in set(files) - set(FOREIGN)),
          "what is not the programs' is left as it was, no swap or temporary file left: %s"
          % sorted(files))
    check(browser_store(page) == in_browser, "the browser's own store is untouched")

    # The choice outlives a reload.
    page.send("Page.reload")
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen again")
    check(text(page, "files-heading") == "Files in the folder " + FOLDER and
          "SHORT.FRM" in listed(page), "a reload keeps the folder")

    # A change that meets a file changed meanwhile in the folder is kept
    # beside it, not over it; a review checkpoint, a cache, is written over.
    lesson = starters["FOREIA02.PIN"]
    cache = "FOREIA02.PIN.review.checkpoint"
    put(page, cache, b"cache")
    page.eval("suitePage.files.under(true, async (c) => { for (const name of ['FOREIA02.PIN', '%s']) {"
              " c.FS.writeFile('/data/' + name, new Uint8Array([...c.FS.readFile('/data/' + name), 1]));"
              " const w = await (await %s.getFileHandle(name)).createWritable();"
              " await w.write(new Uint8Array([...new Uint8Array(await (await (await %s"
              ".getFileHandle(name)).getFile()).arrayBuffer()), 2])); await w.close(); } })"
              % (cache, DIRECTORY, DIRECTORY))
    files, _ = folder_files(page)
    copies = [n for n in files if "conflicted copy" in n]
    check(files.get("FOREIA02.PIN") == lesson + b"\x02" and len(copies) == 1 and
          re.fullmatch(r"FOREIA02 \(conflicted copy [-0-9 ]+ page\)\.PIN", copies[0]) and
          files[copies[0]] == lesson + b"\x01" and files.get(cache) == b"cache\x01",
          "a change meeting a newer file goes beside it (a cache over it): %s" % sorted(files))
    check(page.eval("SuiteNotice.shown").startswith("The change to FOREIA02.PIN was saved beside it"),
          "and the page says so: %r" % page.eval("SuiteNotice.shown"))
    page.eval("SuiteNotice.hide()")

    # After a restart the browser asks again: no program until a click allows it.
    page.eval("localStorage.setItem('askAgain', '1')")
    page.send("Page.reload")
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen, asked again")
    check(shown(page, "place-allow") and listed(page) == [] and
          page.eval("document.getElementById('upload-button').disabled"),
          "the folder waits for leave: %r, listed %s" % (text(page, "place-text"), listed(page)))
    press(page, key_events([ord("3")])[0])
    check(page.eval("suitePage.state") == "start" and "Allow access" in text(page, "status"),
          "no program starts before: %r" % text(page, "status"))
    click(page, "#place-allow")
    page.wait_for("document.querySelectorAll('#file-list tr').length > 3", what="the folder allowed")
    check(not shown(page, "place-allow") and "SHORT.FRM" in listed(page),
          "allowed by a click, the folder's files are there")

    # Back to the browser's own store, as it was left.
    click(page, "#place-leave")
    page.wait_for("document.getElementById('files-heading').textContent === 'Files in this browser'",
                  what="back in the browser's store")
    check(sorted(listed(page)) == sorted(in_browser), "the browser's files again: %s" % listed(page))
    other.wait_for("document.getElementById('files-heading').textContent === 'Files in this browser'",
                   what="the second tab back too")
    for tab in (page, other):
        browser.send("Target.closeTarget", {"targetId": tab.target})


def test_without_picker(browser, url):
    """A browser that gives no folder (Firefox) keeps the browser's store and
    offers no choice."""
    context = browser.send("Target.createBrowserContext")["browserContextId"]
    page = Page(browser, url, context=context, before=lambda p: p.send(
        "Page.addScriptToEvaluateOnNewDocument", {"source": NO_PICKER}))
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
    check(not shown(page, "place") and text(page, "files-heading") == "Files in this browser" and
          "SHORT.FRM" in listed(page), "without the picker: no choice, the browser's store")
    browser.send("Target.disposeBrowserContext", {"browserContextId": context})


def main():
    bin_dir, site, starter = (os.path.abspath(a) for a in sys.argv[1:4])
    work = tempfile.mkdtemp(prefix="disk-test-")
    server, url = serve(site)
    url += "?noworker"
    browser = Chromium()
    try:
        test_folder(browser, url, bin_dir, starter, work)
        test_without_picker(browser, url)
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("disk tests: %d failed" % len(failures))
        return 1
    print("disk tests: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
