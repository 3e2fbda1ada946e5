"""The page as its users meet it, in a real headless Chromium: on a phone held
upright (390 x 844) and across (844 x 390) the start page fits the width, the
screen takes the height across with the keys beside it, every button is a
touch target of 44 px (a key never under 24), full screen keeps the keys; the
keyboard after ticking a choice and after a program's end; a save that the
browser refuses is a failed save, said where the user is; a new version of
the site waits until the user chooses to reload, and a page whose site changed
under it loads no program of the other build.

usage: phone_test.py SITE_DIR
"""
import functools
import http.server
import json
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Chromium, Page  # noqa: E402
from page_test import (PHONE, QuietHandler, check, failures, key_events, page_trace,  # noqa: E402
                       parse_keys, phone, press, rect, serve, shoot, tap, type_script)

ACROSS = dict(PHONE, width=844, height=390)
SMALL_ACROSS = dict(PHONE, width=667, height=375)
SIZES = """(() => Array.from(document.querySelectorAll(%s)).filter((e) => e.offsetParent !== null)
  .map((e) => { const r = e.getBoundingClientRect();
                return [e.id || e.getAttribute('aria-label') || e.textContent.trim(),
                        Math.round(r.width), Math.round(r.height), Math.round(r.right)]; }))()"""


def sizes(page, selector):
    return page.eval(SIZES % json.dumps(selector))


def small(found, width, height):
    return [s for s in found if s[1] < width or s[2] < height]


def wait_running(page, what):
    page.wait_for("suitePage.state === 'running' && suitePage.waiting", timeout=60, what=what)


def test_layouts(browser, url):
    """Upright and across, the start page and a program."""
    page = Page(browser, url + "?trace=1", before=phone)
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the phone's start page")
    page.eval("document.getElementById('help').open = false")
    width = page.eval("document.documentElement.scrollWidth")
    deletes = sizes(page, "#file-list button")
    check(width <= 390 and deletes and max(s[3] for s in deletes) <= 390,
          "the start page fits a phone's 390 px: %d px wide, its buttons end at %s"
          % (width, max([s[3] for s in deletes] or [0])))
    start_targets = sizes(page, "#start button, #start summary, #choices label")
    check(not small(start_targets, 44, 44),
          "the start page's touch targets are 44 x 44 px: %s" % small(start_targets, 44, 44))
    shoot(page, "phone-start-fitted.png")
    tap(page, "#run-fendu")
    wait_running(page, "FENDU by a tap")
    screen, keys = rect(page, "#screen"), rect(page, "#keys")
    check(screen[3] <= keys[1] + 0.5 and screen[2] - screen[0] >= 380,
          "upright, the screen %s stays above the keys %s, the width's size" % (screen, keys))
    targets = sizes(page, "#toolbar button")
    check(not small(targets, 44, 44), "upright, the page's buttons are 44 x 44 px: %s"
          % small(targets, 44, 44))
    key_sizes = sizes(page, "#keys button")
    check(key_sizes and not small(key_sizes, 24, 44),
          "upright, the keys are 44 px high and at least 24 wide: %s" % small(key_sizes, 24, 44)[:5])
    page.send("Emulation.setDeviceMetricsOverride", ACROSS)
    page.wait_for("document.getElementById('screen').getBoundingClientRect().right !== %r"
                  % screen[2], what="the screen laid out again across")
    screen, keys = rect(page, "#screen"), rect(page, "#keys")
    check(screen[3] - screen[1] >= 380 and keys[0] >= screen[2] - 0.5 and keys[2] <= 844.5
          and keys[3] <= 390.5,
          "across, the screen %s takes the height and the keys %s stand beside it" % (screen, keys))
    targets = sizes(page, "#toolbar button")
    key_sizes = sizes(page, "#keys button")
    check(not small(targets, 44, 44) and key_sizes and not small(key_sizes, 24, 44),
          "across, the page's buttons are 44 x 44 px and the keys at least 24 x 44: %s %s"
          % (small(targets, 44, 44), small(key_sizes, 24, 44)[:5]))
    shoot(page, "phone-across-fendu.png")
    # A smaller phone across: every key's name stays within its key.
    page.send("Emulation.setDeviceMetricsOverride", SMALL_ACROSS)
    page.wait_for("document.getElementById('screen').getBoundingClientRect().right !== %r"
                  % screen[2], what="the screen laid out again on the smaller phone")
    spilt = page.eval("Array.from(document.querySelectorAll('#keys button')).filter((e) =>"
                      " e.offsetParent !== null && e.scrollWidth > e.clientWidth)"
                      ".map((e) => [e.textContent.trim(), e.scrollWidth, e.clientWidth])")
    check(not spilt, "across at 667 x 375, the keys' names fit their keys: %s" % spilt)
    page.send("Emulation.setDeviceMetricsOverride", ACROSS)
    # Full screen takes the keys with the screen.
    tap(page, "#full-screen")
    page.wait_for("document.fullscreenElement !== null", what="full screen")
    check(page.eval("!!document.fullscreenElement.querySelector('#keys') && "
                    "document.getElementById('keys').offsetParent !== null"),
          "full screen keeps the on-screen keys: %s"
          % page.eval("document.fullscreenElement.id"))
    page.eval("document.exitFullscreen()")
    page.send("Emulation.setDeviceMetricsOverride", PHONE)
    tap(page, "#leave")
    tap(page, "#leave")
    page.wait_for("suitePage.state === 'start'", what="the start page again")
    # Across, the start page is there to be tapped, not under the program's frame.
    page.send("Emulation.setDeviceMetricsOverride", ACROSS)
    check(page.eval("(() => { const b = document.getElementById('run-tibren'); b.scrollIntoView();"
                    " const r = b.getBoundingClientRect(); return document.elementFromPoint("
                    "r.x + r.width / 2, r.y + r.height / 2).closest('#run-tibren') === b; })()"),
          "across, the start page's buttons are uncovered: %s"
          % page.eval("getComputedStyle(document.getElementById('program')).display"))
    browser.send("Target.closeTarget", {"targetId": page.target})


def focus_after_fendu(page, wanted, what):
    """FENDU past its title and ended by Q: the focus is back on `wanted`."""
    type_script(page, parse_keys(" "))
    press(page, key_events([ord("Q")])[0])
    page.wait_for("suitePage.state === 'start'", what="FENDU's end")
    check(page.eval("document.activeElement.id") == wanted,
          "after the program, the focus is back on %s: %s"
          % (what, page.eval("document.activeElement.id || document.activeElement.tagName")))


def test_keyboard_after_a_choice(browser, url):
    """A ticked choice does not take the programs' keys, and the focus is back
    on it when the program has ended."""
    page = Page(browser, url + "?trace=1")
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start page")
    # By keyboard: a program's button, Enter, the program, Q: the focus is back there.
    page.eval("document.getElementById('run-fendu').focus()")
    press(page, {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13, "text": "\r"})
    wait_running(page, "FENDU by Enter on its button")
    focus_after_fendu(page, "run-fendu", "its button")
    box = page.eval("(() => { const r = document.getElementById('choice-review')"
                    ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
    for kind in ("mousePressed", "mouseReleased"):
        page.send("Input.dispatchMouseEvent", {"type": kind, "x": box[0], "y": box[1],
                                               "button": "left", "clickCount": 1})
    check(page.eval("document.getElementById('choice-review').checked && "
                    "document.activeElement.id === 'choice-review'"), "the choice ticked by a click")
    press(page, key_events([ord("3")])[0])
    page.wait_for("suitePage.state !== 'start' || document.getElementById('choice-review')"
                  ".checked === false", timeout=10, what="the key after the choice")
    started = page.eval("suitePage.state") != "start"
    check(started and page.eval("document.getElementById('choice-review').checked"),
          "after ticking a choice, 3 starts FENDU and leaves the choice as it was")
    if started:
        wait_running(page, "FENDU from the keyboard")
        focus_after_fendu(page, "choice-review", "the choice")
    page.eval("document.getElementById('choice-review').click()")  # untick, for the next tests
    browser.send("Target.closeTarget", {"targetId": page.target})


def test_refused_save(browser, url):
    """FENDU's save while another tab has opened the folder's database at a
    higher version (as a newer build of the page would): the save fails as on
    a full disk, and the page says so over the program."""
    page = Page(browser, url + "?trace=1&seed=7")
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start page")
    press(page, key_events([ord("3")])[0])
    wait_running(page, "FENDU")
    type_script(page, parse_keys(r" AN4200\rYQ"))
    other = Page(browser, url + "?noworker")
    other.wait_for("window.suitePage && suitePage.state === 'start'", what="the other tab")
    check(other.eval("new Promise((resolve) => { const r = indexedDB.open('/data', 99);"
                     " r.onsuccess = () => { r.result.close(); resolve(true); };"
                     " r.onerror = () => resolve(false); })"),
          "the other tab opens the database at a higher version")
    before = len(page_trace(page))
    press(page, key_events([ord("S")])[0])
    page.wait_for("suitePage.state === 'start' || (suitePage.waiting && "
                  "(window.SuiteNotice ? SuiteNotice.shown : '') !== '')", timeout=60, what="FENDU after the save")
    page.wait_for("suitePage.state === 'start' || suitePage.waiting", timeout=60,
                  what="FENDU after the save")
    after = [json.loads(line) for line in page_trace(page)[before:]]
    said = [e.get("s", "") for e in after if e["ev"] in ("text", "console")]
    failed = any("Runtime error" in s or "DISK PROBLEMS" in s.upper() for s in said)
    check(failed, "a save the browser refused is a failed save for FENDU: %s" % said[-6:])
    notice = page.eval("(window.SuiteNotice ? SuiteNotice.shown : '')")
    check("not kept" in notice and page.eval("!document.getElementById('notice').hidden"),
          "the page says it where the user is: %r" % notice)
    browser.send("Target.closeTarget", {"targetId": other.target})
    browser.send("Target.closeTarget", {"targetId": page.target})


class Versions(QuietHandler):
    """The site, with sw.js and site.json as a newer build's once `newer` is set."""
    newer = False
    NEWER = {"/sw.js": ("const VERSION = '", "text/javascript"),
             "/site.json": ('"version": "', "application/json")}

    def send_head(self):
        path = self.path.split("?")[0]
        if path not in Versions.NEWER or not Versions.newer:
            return super().send_head()
        mark, kind = Versions.NEWER[path]
        text = open(self.translate_path(path), encoding="utf-8").read()
        body = text.replace(mark, mark + "newer-").encode()
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        import io
        return io.BytesIO(body)


# The voice asked for (as a program's first word asks for it), and what came
# of it: the notice, the voice's script not run, its files not fetched.
LOAD_VOICE = """(async () => { %s
  const said = await SuiteChoices.loadSpeech().then(() => 'loaded', (e) => e.message);
  const fetched = performance.getEntriesByType('resource').map((e) => e.name)
      .filter((name) => name.includes('espeak-ng'));
  return [said, SuiteNotice.shown, typeof window.SuiteSpeech, fetched];
})()"""
REFUSED = ["A new version is ready: reload", "A new version is ready: reload", "undefined", []]

CONTROLLED = ("navigator.serviceWorker.ready.then(async () => !!navigator.serviceWorker.controller"
              " && (await caches.keys()).length === 1)")


def test_new_version(site):
    """A tab open while the site is updated keeps its build: the new one waits
    and "A new version is ready: reload" is shown; another tab's reload moves
    that tab, not this one, which then starts no program."""
    Versions.newer = False
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0),
                                             functools.partial(Versions, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    browser = Chromium()
    try:
        # Without a service worker (another origin, none registered): the site
        # updated on the server under an open page; a program is not taken
        # from the new build.
        bare = Page(browser, url.replace("127.0.0.1", "localhost") + "?noworker")
        bare.wait_for("window.suitePage && suitePage.state === 'start'", what="a page without worker")
        Versions.newer = True
        press(bare, key_events([ord("3")])[0])
        bare.wait_for("(suitePage.state === 'start' && (window.SuiteNotice ? SuiteNotice.shown : '') !== '') || "
                      "suitePage.keyWaits > 0", timeout=60, what="the page after 3")
        check(bare.eval("(window.SuiteNotice ? SuiteNotice.shown : '')") == "A new version is ready: reload" and
              bare.eval("suitePage.keyWaits") == 0,
              "a page whose server has a new build starts no program of it: %r"
              % bare.eval("document.getElementById('ended').textContent"))
        # Nor its voice, in a page that has not yet learnt of the new build.
        check(bare.eval(LOAD_VOICE % "SuiteUpdate.outdated = false; SuiteNotice.hide();") == REFUSED,
              "a page whose server has a new build loads no voice of it: %r" % bare.eval(LOAD_VOICE % ""))
        browser.send("Target.closeTarget", {"targetId": bare.target})
        Versions.newer = False
        first = Page(browser, url)
        first.wait_for("window.suitePage && suitePage.state === 'start'", what="the first tab")
        first.eval("suitePage.registerWorker()")
        first.wait_for(CONTROLLED, timeout=60, what="the site kept by the service worker")
        second = Page(browser, url)
        second.wait_for("window.suitePage && suitePage.state === 'start'", what="the second tab")
        first.eval("window.before = navigator.serviceWorker.controller")
        Versions.newer = True
        first.eval("navigator.serviceWorker.getRegistration().then((r) => r.update())")
        first.wait_for("navigator.serviceWorker.getRegistration().then((r) => !!r.waiting || "
                       "navigator.serviceWorker.controller !== window.before)", timeout=60,
                       what="the new build installed")
        check(first.eval("navigator.serviceWorker.controller === window.before"),
              "the open tab stays with its own build while the new one is installed")
        first.wait_for("(window.SuiteNotice ? SuiteNotice.shown : '') !== ''", timeout=10, what="the notice")
        check(first.eval("(window.SuiteNotice ? SuiteNotice.shown : '')") == "A new version is ready: reload",
              "the tab says: %r" % first.eval("(window.SuiteNotice ? SuiteNotice.shown : '')"))
        # The second tab chooses the new build.
        second.wait_for("(window.SuiteNotice ? SuiteNotice.shown : '') !== ''", timeout=10, what="the second's notice")
        second.eval("document.getElementById('notice-action').click()")
        second.wait_for("navigator.serviceWorker.controller && "
                        "caches.keys().then((k) => k.length === 1 && k[0].includes('newer-'))",
                        timeout=60, what="the second tab on the new build")
        first.wait_for("window.SuiteUpdate.outdated", timeout=10, what="the first tab told")
        first.eval("SuiteNotice.hide()")
        first.eval("document.getElementById('choice-speak').click()")  # "Speak the words" ticked
        check(first.eval(LOAD_VOICE % "") == REFUSED,
              "the tab whose build is gone loads no voice of the new one")
        press(first, key_events([ord("3")])[0])
        check(first.eval("suitePage.state") == "start" and
              first.eval("!performance.getEntriesByType('resource').some((e) =>"
                         " e.name.endsWith('fendu.wasm'))"),
              "the tab whose build is gone loads no program of the new one")
    finally:
        browser.close()
        server.shutdown()
        server.server_close()


def guarded(test, *args):
    """A test that cannot go on is one failure; the others still run."""
    try:
        test(*args)
    except AssertionError as error:
        check(False, "%s: %s" % (test.__name__, error))


def main():
    site = os.path.abspath(sys.argv[1])
    server, url = serve(site)
    browser = Chromium()
    try:
        guarded(test_layouts, browser, url)
        guarded(test_keyboard_after_a_choice, browser, url)
    finally:
        browser.close()
    browser = Chromium()  # a folder of its own: the database is given to a higher version
    try:
        guarded(test_refused_save, browser, url)
    finally:
        browser.close()
        server.shutdown()
    guarded(test_new_version, site)
    if failures:
        print("phone tests: %d failed" % len(failures))
        return 1
    print("phone tests: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
