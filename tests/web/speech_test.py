"""The page's voice in a real headless Chromium: with "Speak the words"
chosen TIBREN's study says each word through the page's audio (the trace's
speak event and a sound played), the voice is kept in the browser's cache;
without the choice nothing of the voice is fetched.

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
from page_test import QuietHandler, check, failures, key_events, page_trace, press, start_program  # noqa: E402


def voice_fetched(page):
    return page.eval("performance.getEntriesByType('resource')"
                     ".some((e) => e.name.includes('espeak-ng'))")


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

        # Chosen: the box, kept in the browser, loads the voice.
        page.eval("document.getElementById('choice-speak').click()")
        started = time.monotonic()
        page.wait_for("document.getElementById('choice-speak-help').textContent === 'The voice is ready.'",
                      timeout=120, what="the voice loaded")
        print("PAGE voice_load_ms=%.0f" % ((time.monotonic() - started) * 1000))
        check(page.eval("localStorage.getItem('suite-choice-speak') === 'on'"), "the choice not kept")
        cached = page.eval("caches.open('voice-espeak-ng-1.0.2').then((c) => c.match('espeak-ng.wasm'))"
                           ".then((r) => !!r)")
        check(cached, "the voice is not in the browser's cache")

        # TIBREN's study: the first screen's word is said.
        start_program(page, "1")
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
        page2.wait_for("window.SuiteSpeech && document.getElementById('choice-speak-help').textContent"
                       " === 'The voice is ready.'", timeout=120, what="the voice again")
        print("PAGE reload_voice_entries=%s" % page2.eval(
            "performance.getEntriesByType('resource').filter((e) => e.name.includes('espeak-ng'))"
            ".map((e) => e.name + ':' + e.transferSize)"))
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
