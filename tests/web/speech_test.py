"""The page's voice in a real headless Chromium: with "Speak the words"
chosen TIBREN's study says each word through the page's audio (the trace's
speak event and a sound played), the voice is kept in the browser's cache;
without the choice nothing of the voice is fetched. The voice loads behind
the program: on a 1.6 Mbit/s line (DevTools' throttling, nothing cached)
TIBREN starts in the time it takes without the voice, the voice's progress
is shown, and the first word is said within 20 s of ticking the choice. The
voice is the Mandarin one, at most 3 MB compressed.

usage: speech_test.py SITE_DIR
"""
import functools
import http.server
import os
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Chromium, Page  # noqa: E402
from page_test import (QuietHandler, check, failures, key_events, page_trace, press,  # noqa: E402
                       SLOW_LINE, site_in_worker_cache, start_program)


def voice_fetched(page):
    return page.eval("performance.getEntriesByType('resource')"
                     ".some((e) => e.name.includes('espeak-ng'))")


def test_listening(browser, url):
    """"Test by ear": TIBREN's test says the word and shows nothing of it;
    R says it again."""
    page = Page(browser, url + "?trace=1")
    page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
    page.eval("document.getElementById('choice-listen').click()")
    start_program(page, "1")
    page.wait_for("window.SuiteSpeech && window.SuiteSpeech.loaded", timeout=60, what="the voice")
    for code in key_events([ord("x")]):  # the title's key
        press(page, code)
    page.wait_for("suitePage.waiting && suitePage.keyWaits >= 2", timeout=60, what="the menu")
    for code in key_events([ord("B")]):
        press(page, code)
    page.wait_for("window.SuiteSpeech.said.length >= 1", timeout=30, what="the word asked said")
    page.wait_for("document.getElementById('screen-text').textContent.includes('hear it again')",
                  timeout=10, what="the mark to hear it again")
    for code in key_events([ord("R")]):
        press(page, code)
    page.wait_for("window.SuiteSpeech.said.length >= 2", timeout=30, what="the word said again")
    said = page.eval("window.SuiteSpeech.said.map((s) => s[0])")
    print("PAGE listening_said=%s" % said)
    check(said[0] == said[1], "R said another word: %s" % said)
    speak = [line for line in page_trace(page) if '"ev":"speak"' in line]
    check(len(speak) >= 2, "the listening test's words are not in the trace: %s" % speak)
    browser.send("Target.closeTarget", {"targetId": page.target})


def test_slow_line(browser, url):
    """A returning visitor (the site in the browser's cache, not the voice) on
    a slow line ticks the choice and starts TIBREN: it starts as fast as
    without the voice, the voice is there within 20 s of the tick, and the
    first word is said at once. Each run in a browser context of its own."""
    timings = {}
    for voice in (False, True):
        context = browser.send("Target.createBrowserContext")["browserContextId"]
        page = Page(browser, url, context=context)
        page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
        site_in_worker_cache(page)
        # The page's throttling does not reach the service worker's own
        # fetches: the worker is bypassed, the site comes from the browser's
        # cache of the first visit, the voice over the slow line.
        page.send("Network.enable")
        page.send("Network.setBypassServiceWorker", {"bypass": True})
        page.send("Network.emulateNetworkConditions", SLOW_LINE)
        page.send("Page.reload")
        page.wait_for("window.suitePage && suitePage.state === 'start'", timeout=60,
                      what="the start screen on a slow line")
        if voice:
            page.eval("document.getElementById('choice-speak').click()")
        ticked = time.monotonic()
        page.eval("window.tickedAt = performance.now()")
        press(page, key_events([ord("1")])[0])
        page.wait_for("suitePage.firstFrame_ms !== null", timeout=60, what="TIBREN's first frame")
        timings[voice] = page.eval("suitePage.firstFrame_ms - window.tickedAt") / 1000
        if voice:
            # The voice comes while TIBREN draws its title: its progress shown.
            seen = set()
            deadline = time.monotonic() + 60
            while time.monotonic() < deadline:
                seen.add(page.eval("document.getElementById('voice-status').textContent"))
                if page.eval("!!window.SuiteSpeech && window.SuiteSpeech.loaded"):
                    break
                time.sleep(0.05)
            ready = time.monotonic() - ticked
            print("PAGE slow_line_voice_ready_s=%.1f progress=%s" % (ready, sorted(seen)[-2:]))
            check(ready <= 20, "on a slow line the voice was ready %.1f s after the tick" % ready)
            check(any(t.startswith("Voice: ") and " of " in t for t in seen),
                  "the voice's progress was not shown: %s" % sorted(seen))
            check(page.eval("document.getElementById('voice-status').hidden"),
                  "the voice's progress still shown once it is there")
            # Past the title, study's first word is said at once.
            page.wait_for("suitePage.waiting", timeout=60, what="the title's key wait")
            for code in key_events([ord("x")]):
                press(page, code)
            page.wait_for("suitePage.waiting && suitePage.keyWaits >= 2", timeout=60, what="the menu")
            for code in key_events([ord("S")]):
                press(page, code)
            page.wait_for("window.SuiteSpeech.said.length > 0", timeout=30, what="a word said")
            said = page.eval("window.SuiteSpeech.said[0]")
            print("PAGE slow_line_first_word=%s" % said)
            check(said[1] < 1000, "on a slow line the first word took %d ms to sound" % said[1])
        browser.send("Target.closeTarget", {"targetId": page.target})
        browser.send("Target.disposeBrowserContext", {"browserContextId": context})
    print("PAGE slow_line_start_s without=%.1f with_voice=%.1f" % (timings[False], timings[True]))
    check(timings[True] <= timings[False] * 1.25 + 0.5,
          "with the voice TIBREN took %.1f s to start, without %.1f s" % (timings[True], timings[False]))


def main():
    site = os.path.abspath(sys.argv[1])
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    browser = Chromium()
    try:
        # Without the choice: the page as light as before.
        page = Page(browser, url + "?trace=1")
        page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
        time.sleep(1)
        check(not voice_fetched(page), "without the choice the voice was fetched")
        check(not page.eval("!!window.SuiteSpeech"), "without the choice speech.js was loaded")

        # Chosen: the box, kept in the browser; the voice comes behind a
        # program that speaks.
        page.eval("document.getElementById('choice-speak').click()")
        check(page.eval("localStorage.getItem('suite-choice-speak') === 'on'"), "the choice not kept")
        time.sleep(0.5)
        check(not voice_fetched(page), "the voice was fetched before a program started")
        started = time.monotonic()
        # TIBREN's study: the first screen's word is said.
        start_program(page, "1")
        page.wait_for("document.getElementById('choice-speak-help').textContent === 'The voice is ready.'",
                      timeout=120, what="the voice loaded")
        print("PAGE voice_load_ms=%.0f" % ((time.monotonic() - started) * 1000))
        cached = page.eval("caches.open('voice-espeak-ng-1.0.2-cmn').then((c) => c.match('espeak-ng.wasm'))"
                           ".then((r) => !!r)")
        check(cached, "the voice is not in the browser's cache")
        for code in key_events([ord("x")]):  # the title's key
            press(page, code)
        page.wait_for("suitePage.waiting && suitePage.keyWaits >= 2", timeout=60, what="the menu")
        for code in key_events([ord("S")]):
            press(page, code)
        page.wait_for("window.SuiteSpeech.said.length > 0", timeout=60, what="a word played")
        said = page.eval("window.SuiteSpeech.said")
        print("PAGE said=%s" % said)
        check(said[0][0] == "ni3 hao3", "the first word said was %r" % said[0][0])
        check(said[0][1] < 1000, "the first word took %d ms to sound" % said[0][1])
        # After the word (and the collection of the voice's memory) the page
        # is idle again: its audio clock rests.
        time.sleep(12)

        def renderer_cpu():
            info = browser.send("SystemInfo.getProcessInfo")["processInfo"]
            return sum(p["cpuTime"] for p in info if p["type"] == "renderer")

        cpu0, t0 = renderer_cpu(), time.monotonic()
        time.sleep(10)
        idle = (renderer_cpu() - cpu0) / (time.monotonic() - t0) * 100
        print("PAGE idle_after_word_renderer_percent=%.3f" % idle)
        check(idle <= 0.5, "after a word the renderer uses %.3f %% of a core" % idle)
        trace = page_trace(page)
        check(any('"ev":"speak","s":"ni3 hao3"' in line for line in trace),
              "no speak event in the page's trace")
        # A reload with the choice kept: the voice comes from the cache.
        page2 = Page(browser, url)
        start_program(page2, "1")
        page2.wait_for("window.SuiteSpeech && window.SuiteSpeech.loaded", timeout=120,
                       what="the voice again")
        entries = page2.eval("performance.getEntriesByType('resource')"
                             ".filter((e) => e.name.includes('espeak-ng.wasm')).length")
        check(entries == 0, "on a reload the voice was fetched again")
        test_listening(browser, url)
        test_slow_line(browser, url)
        size = os.path.getsize(os.path.join(site, "espeak-ng.wasm.gz"))
        print("PAGE voice_bytes=%d voice_gzip_bytes=%d" % (
            os.path.getsize(os.path.join(site, "espeak-ng.wasm")), size))
        check(size <= 3 * 1000 * 1000, "the voice is %d bytes compressed" % size)
    finally:
        browser.close()
        server.shutdown()
    if failures:
        print("speech page tests: %d failed" % len(failures))
        return 1
    print("speech page tests: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
