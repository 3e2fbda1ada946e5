"""The start page's lookup box in a real headless Chromium: nothing of the
dictionary is fetched before the box is used; at the first lookup the
dictionary comes with its progress and the data tool makes its index, the
page drawing its frames meanwhile; 钱 is found by "money", 你好 by "nihao",
錢 by itself; nothing found, a PinYin that does not parse, a failed download
and no network each give their message;
chosen entries go into WORDLIST.TXT, lessons are made from it, and TIBREN
opens them; a later visit looks up from what was kept, without fetching the
dictionary again or making its index.

usage: lookup_test.py SITE_DIR
"""
import functools
import http.server
import json
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Chromium, Page  # noqa: E402
from page_test import (PHONE, QuietHandler, check, failures, key_events, phone, press,  # noqa: E402
                       read_file, shoot, tap)


class CountingHandler(QuietHandler):
    """The paths asked for, and the bytes sent for each (compressed where the
    site has the .gz)."""
    asked = []
    sent = {}

    def send_head(self):
        f = super().send_head()
        path = self.path.split("?")[0]
        CountingHandler.asked.append(path)
        if f is not None:
            CountingHandler.sent[path] = CountingHandler.sent.get(path, 0) + os.fstat(f.fileno()).st_size
        return f


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        """A download the test breaks off on purpose is no error of the server."""
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


def dictionary_asked():
    return [p for p in CountingHandler.asked if p.startswith("/dictionary/")]


def act(page, script):
    """Runs a click or a submit in the box and waits for its end."""
    done = page.eval("SuiteLookup.actions")
    page.eval(script)
    page.wait_for("SuiteLookup.actions > %d" % done, timeout=180, what="the box's action: " + script)


def look(page, text):
    act(page, "document.getElementById('lookup-text').value = %s;"
              " document.getElementById('lookup-form').requestSubmit()" % json.dumps(text))
    return page.eval("({entries: SuiteLookup.entries, status: document.getElementById('lookup-status')"
                     ".textContent, error: document.getElementById('lookup-status').className === 'error',"
                     " shown: document.querySelectorAll('#lookup-results li').length})")


STATUS_LOG = """(() => { window.statusSeen = []; new MutationObserver(() =>
  statusSeen.push(document.getElementById('lookup-status').textContent))
  .observe(document.getElementById('lookup-status'), {childList: true, characterData: true,
                                                     subtree: true}); })()"""


# The page's frames while the index is made: how many, and the longest gap
# between two of them (the one that ends the making counted too).
FRAME_LOG = """(() => { window.frameLog = {indexing: 0, longest_ms: 0};
  let last = performance.now(), was = '';
  const tick = (now) => { const state = SuiteLookup.state;
    if (state === 'indexing') frameLog.indexing++;
    if (state === 'indexing' || was === 'indexing')
      frameLog.longest_ms = Math.max(frameLog.longest_ms, now - last);
    last = now; was = state; if (state !== 'ready' && state !== 'failed') requestAnimationFrame(tick); };
  requestAnimationFrame(tick); })()"""


def test_first_use(page):
    check(dictionary_asked() == [], "nothing of the dictionary is fetched before the box is used: %s"
          % dictionary_asked())
    page.eval(STATUS_LOG)
    page.eval(FRAME_LOG)
    # query, the first entry (simplified, traditional, meaning's start)
    cases = [("money", "钱", "錢", "money"), ("nihao", "你好", "你好", "hello"),
             ("錢", "钱", "錢", "money")]
    for n, (query, simplified, traditional, meaning) in enumerate(cases):
        found = look(page, query)
        first = found["entries"][0] if found["entries"] else {}
        check(not found["error"] and first.get("simplified") == simplified and
              first.get("traditional") == traditional and first.get("meaning", "").startswith(meaning)
              and found["shown"] == len(found["entries"]),
              "%r finds %s (%s) %s first: %s %r" % (query, simplified, traditional, meaning, first,
                                                   found["status"]))
        if n == 0:
            check(first.get("pinyin") == "qián" and first.get("rank", 0) > 0 and "钅" in first.get("parts", ""),
                  "an entry has its PinYin, rank and parts: %s" % first)
            seen = page.eval("statusSeen")
            check(any("Fetching the dictionary" in s and " of " in s for s in seen) and
                  any("index" in s for s in seen),
                  "the first use shows the download's progress and the index's making: %s" % seen[:4])
            frames, made_ms = page.eval("frameLog"), page.eval("SuiteLookup.indexMade_ms")
            print("LOOKUP index_frames=%d longest_frame_gap_ms=%.0f" % (frames["indexing"],
                                                                       frames["longest_ms"]))
            check(frames["indexing"] >= 10 and frames["longest_ms"] < made_ms / 2,
                  "the page draws its frames while the index is made (%d frames in %.0f ms, the longest "
                  "gap %.0f ms)" % (frames["indexing"], made_ms, frames["longest_ms"]))
    times = page.eval("SuiteLookup.times_ms")
    fetched = sum(CountingHandler.sent.get(p, 0) for p in set(dictionary_asked()))
    print("LOOKUP fetched_bytes=%d sent_bytes=%d index_ms=%.0f lookup_ms=%s" % (
        page.eval("SuiteLookup.fetched"), fetched, page.eval("SuiteLookup.indexMade_ms"),
        [round(t, 1) for t in times]))
    for query, message in [("zebraish", "Nothing found"), ("xx3", "does not make syllables"),
                           ("龘", "has no word 龘")]:
        found = look(page, query)
        check(found["error"] and message in found["status"] and found["shown"] == 0
              and found["status"].lower().count("nothing found") <= 1,
              "%r gives a clear message, said once: %r" % (query, found["status"]))


def add(page, query):
    """The best entry of the query added by its button."""
    look(page, query)
    act(page, "document.querySelector('#lookup-results li button').click()")
    return page.eval("document.getElementById('lookup-status').textContent")


def test_list_and_lessons(browser, url, page):
    said = add(page, "money")
    check("钱 qián added to WORDLIST.TXT" in said, "a word added says so: %r" % said)
    add(page, "nihao")
    add(page, "老师")
    add(page, "student")
    again = add(page, "money")
    check("is on WORDLIST.TXT already" in again, "a word added twice is there once: %r" % again)
    listed = read_file(browser, url, "WORDLIST.TXT").decode()
    lines = listed.splitlines()
    check(len(lines) == 4 and lines[0] == "钱\tqian2\tmoney" and lines[1].startswith("你好\tni3hao3\t"),
          "WORDLIST.TXT holds the four words as the data tool writes a list: %r" % listed)
    act(page, "document.getElementById('lookup-make').click()")
    print("LOOKUP lessons_ms=%.0f" % page.eval("SuiteLookup.lessons_ms"))
    said = page.eval("document.getElementById('lookup-status').textContent")
    check("Lessons made: WLISTA01.PIN (4 screens), WLISTA01.YAL (4 screens), WLISTA01.WAD" in said and
          "TIBREN opens WLISTA01.PIN" in said,
          "lessons are made from the list: %r" % said)
    names = page.eval("Array.from(document.querySelectorAll('#file-list tr')).map(r => r.cells[0].textContent)")
    check("WLISTA01.PIN" in names and "WORDLIST.TXT" in names, "the file panel lists them: %s" % names)
    # Made again: asked first, kept when so answered.
    page.eval("document.getElementById('lookup-make').click()")
    page.wait_for("!document.getElementById('lookup-confirm').hidden", what="the question")
    act(page, "document.getElementById('lookup-keep').click()")
    check("left as they are" in page.eval("document.getElementById('lookup-status').textContent"),
          "the lessons are kept when so answered")
    # TIBREN opens the first lesson: its first screen is the list's first word.
    press(page, key_events([ord("1")])[0])
    page.wait_for("suitePage.state === 'running' && suitePage.waiting", timeout=60, what="TIBREN")
    for key in " s":
        waits = page.eval("suitePage.keyWaits")
        press(page, key_events([ord(key)])[0])
        page.wait_for("suitePage.keyWaits > %d && suitePage.waiting" % waits, timeout=60,
                      what="TIBREN after " + key)
    reading = page.eval("suitePage.screenReading()")
    check("钱" in reading and "money" in reading, "TIBREN studies the new lesson: %r" % reading[-200:])
    press(page, key_events([27])[0])


TARGETS = """Array.from(document.querySelectorAll('#lookup button, #lookup input'))
  .filter((e) => e.offsetParent !== null).map((e) => { const r = e.getBoundingClientRect();
    return [e.id || e.getAttribute('aria-label'), Math.round(r.width), Math.round(r.height),
            Math.round(r.right)]; })"""


def test_later_visit(browser, url):
    """On a phone, upright and across: the box fits the width, its targets
    are 44 x 44 px."""
    before = len(dictionary_asked())
    page = Page(browser, url + "?noworker", before=phone)
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen again")
    check("4 words" in page.eval("SuiteLookup.listShown.then(() =>"
                                 " document.getElementById('lookup-list-words').textContent)"),
          "the start page shows the word list's words")
    page.eval(STATUS_LOG)
    found = look(page, "money")
    asked = dictionary_asked()[before:]
    check(found["entries"] and found["entries"][0]["simplified"] == "钱" and
          asked == ["/dictionary/files.json"] and
          not any("index" in s for s in page.eval("statusSeen")),
          "a later visit looks up from the kept dictionary and index (asked %s)" % asked)
    for size in (PHONE, dict(PHONE, width=844, height=390)):
        page.send("Emulation.setDeviceMetricsOverride", size)
        width = page.eval("document.documentElement.scrollWidth")
        targets = page.eval(TARGETS)
        small = [t for t in targets if t[1] < 44 or t[2] < 44 or t[3] > size["width"]]
        check(width <= size["width"] and targets and not small,
              "at %dx%d the box fits (%d px) and its targets are 44 x 44 px: %s"
              % (size["width"], size["height"], width, small))
        page.eval("document.getElementById('lookup').scrollIntoView()")
        # Nothing over it (the program's hidden frame once covered the start page across).
        seen = page.eval("(() => { const r = document.getElementById('lookup-go').getBoundingClientRect();"
                         " const e = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);"
                         " return e && (e.id || e.tagName); })()")
        check(seen == "lookup-go", "at %dx%d the box is in sight, not under %r"
              % (size["width"], size["height"], seen))
        shoot(page, "lookup-%dx%d.png" % (size["width"], size["height"]))
    # A tap on Add, as a finger gives it.
    done = page.eval("SuiteLookup.actions")
    tap(page, "#lookup-results li:nth-child(2) button")
    page.wait_for("SuiteLookup.actions > %d" % done, what="the tapped Add")
    check("元" in page.eval("document.getElementById('lookup-list-words').textContent"),
          "a tap on Add adds the entry")
    browser.send("Target.closeTarget", {"targetId": page.target})


def test_no_network(browser, url):
    """In a browser context of its own, which has nothing kept."""
    context = browser.send("Target.createBrowserContext")["browserContextId"]
    page = Page(browser, url + "?noworker", context=context)
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="a fresh start screen")
    page.send("Fetch.enable", {"patterns": [{"urlPattern": "*/dictionary/medians.txt*"}]})
    done = page.eval("SuiteLookup.actions")
    page.eval("document.getElementById('lookup-text').value = 'money';"
              " document.getElementById('lookup-form').requestSubmit()")
    held = page.wait_event("Fetch.requestPaused", timeout=60)
    page.send("Fetch.failRequest", {"requestId": held["requestId"], "errorReason": "ConnectionReset"})
    page.wait_for("SuiteLookup.actions > %d" % done, timeout=60, what="the failed download's end")
    page.send("Fetch.disable")
    said = page.eval("document.getElementById('lookup-status').textContent")
    check("could not be fetched" in said and "try again" in said, "a failed download is said: %r" % said)
    page.send("Network.enable")
    page.send("Network.emulateNetworkConditions", {"offline": True, "latency": 0,
                                                   "downloadThroughput": -1, "uploadThroughput": -1})
    found = look(page, "money")
    check(found["error"] and "offline" in found["status"], "no network is said: %r" % found["status"])
    browser.send("Target.closeTarget", {"targetId": page.target})
    browser.send("Target.disposeBrowserContext", {"browserContextId": context})


def main():
    site = os.path.abspath(sys.argv[1])
    server = Server(("127.0.0.1", 0), functools.partial(CountingHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    browser = Chromium()
    try:
        page = Page(browser, url + "?noworker")
        page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
        test_first_use(page)
        test_list_and_lessons(browser, url, page)
        browser.send("Target.closeTarget", {"targetId": page.target})
        test_later_visit(browser, url)
        test_no_network(browser, url)
    finally:
        browser.close()
        server.shutdown()
    if failures:
        print("lookup tests: %d failed" % len(failures))
        return 1
    print("lookup tests: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
