"""The page in a real headless Firefox, a browser that gives a page no folder
of the user's: no choice of a folder on this computer is offered, the files
are the browser's own, FENDU saves a character there and it is still there
after a reload, and the start page fits a phone's 390 px.

usage: firefox_test.py NATIVE_BIN_DIR SITE_DIR
"""
import base64
import os
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bidi import Firefox, ProtocolError, Tab  # noqa: E402
from page_test import character_numbers, check, failures, serve  # noqa: E402

NUMBER = 4200
ENTER = "\ue007"
# SHORT.FRM as the page's own store (IndexedDB) holds it, read past the page.
STORED = """new Promise((resolve, reject) => {
  const r = indexedDB.open('/data');
  r.onerror = () => reject(r.error);
  r.onsuccess = () => {
    const get = r.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').get('/data/SHORT.FRM');
    get.onsuccess = () => { r.result.close(); const v = get.result;
      if (!v) return resolve(null);
      let s = ''; for (const x of v.contents) s += String.fromCharCode(x); resolve(btoa(s)); };
  };
})"""
# The visible buttons' right edges, and the page's width.
WIDTHS = """[document.documentElement.scrollWidth,
  Math.max(...Array.from(document.querySelectorAll('#start button, #file-list button'))
    .filter((e) => e.offsetParent !== null).map((e) => e.getBoundingClientRect().right))]"""


def type_keys(tab, keys):
    """Each key once the program waits for it, as a person types."""
    for key in keys:
        waits = tab.eval("suitePage.keyWaits")
        tab.press(key)
        tab.wait_for("suitePage.keyWaits > %d && suitePage.waiting" % waits, timeout=60,
                     what="FENDU waiting again after %r" % key)


def stored(tab):
    data = tab.eval(STORED)
    return None if data is None else base64.b64decode(data)


def test_page(browser, url, bin_dir, work):
    tab = Tab(browser, url)
    tab.wait_for("window.suitePage && suitePage.state === 'start'", what="the start page")
    check(tab.eval("typeof window.showDirectoryPicker") == "undefined",
          "this Firefox gives a page no folder picker (else the test proves nothing)")
    check(tab.eval("document.getElementById('place').hidden && !Array.from("
                   "document.querySelectorAll('button')).some((b) => b.offsetParent !== null &&"
                   " b.textContent.includes('Use a folder on this computer'))"),
          "no choice of a folder on this computer where the browser gives none")
    check(tab.eval("document.getElementById('files-heading').textContent") ==
          "Files in this browser", "the files are the browser's own: %r"
          % tab.eval("document.getElementById('files-heading').textContent"))
    before = stored(tab)
    check(before is not None and NUMBER not in character_numbers(bin_dir, work, before),
          "the starter SHORT.FRM is in the browser's store, without character %d" % NUMBER)

    # FENDU: past its title, a character added and saved, then left.
    tab.press("3")
    tab.wait_for("suitePage.state === 'running' && suitePage.waiting", timeout=60,
                 what="FENDU's first key wait")
    type_keys(tab, " AN%d%sYQS" % (NUMBER, ENTER))
    tab.press("Q")
    tab.wait_for("suitePage.state === 'start' && !suitePage.files.held", timeout=60,
                 what="the start page after FENDU")

    tab.reload()
    tab.wait_for("window.suitePage && suitePage.state === 'start'", what="the start page again")
    after = stored(tab)
    check(after is not None and NUMBER in character_numbers(bin_dir, work, after),
          "after a reload, character %d is in the browser's store" % NUMBER)

    tab.set_viewport(390, 844)
    tab.wait_for("innerWidth === 390", what="the phone's width")
    tab.eval("document.getElementById('help').open = false")
    width, right = tab.eval(WIDTHS)
    check(width <= 390 and right <= 390,
          "the start page fits a phone's 390 px: %d px wide, its buttons end at %d"
          % (width, right))
    tab.close()


def main():
    bin_dir, site = (os.path.abspath(a) for a in sys.argv[1:3])
    work = tempfile.mkdtemp(prefix="firefox-test-")
    server, url = serve(site)
    started = time.monotonic()
    try:
        browser = Firefox()
    except ProtocolError as e:
        print("FAIL: %s" % e)
        server.shutdown()
        return 1
    try:
        test_page(browser, url + "?noworker", bin_dir, work)
    finally:
        browser.close()
        server.shutdown()
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print("firefox tests: %d failed" % len(failures))
        return 1
    print("firefox tests: all passed (%.1f s)" % (time.monotonic() - started))
    return 0


if __name__ == "__main__":
    sys.exit(main())
