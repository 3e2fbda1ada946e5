"""TIBREN's review log on the page, in a real headless Chromium: "Remember my
answers" is kept in the browser and gives TIBREN --review; a review test's
answers go into FOREIA01.PIN.review.tsv in the browser's folder, which a
reload keeps; the next test after the reload asks none of the screens
answered before it and adds its answers after the first ones.

usage: review_test.py SITE_DIR
"""
import functools
import http.server
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Chromium, Page  # noqa: E402
from page_test import (QuietHandler, check, failures, key_events, page_trace, press,  # noqa: E402
                       read_file, start_program)

LOG = "FOREIA01.PIN.review.tsv"
QUESTION = "select  correct answer  or  Quit"


def key(page, char):
    """One key once the program waits for it; true while the program runs on."""
    waits = page.eval("suitePage.keyWaits")
    press(page, key_events([ord(char)])[0])
    page.wait_for("suitePage.state === 'start' || (suitePage.keyWaits > %d && suitePage.waiting)"
                  % waits, timeout=60, what="the program after " + char)
    return page.eval("suitePage.state") == "running"


def review_test(page, answers):
    """TIBREN: past the title, B, `answers` answers, then Q until it has ended.
    The screens asked, by the trace's given items."""
    start_program(page, "1")
    key(page, " ")  # the title screen
    key(page, "b")
    for _ in range(answers):
        key(page, "1")
    running = key(page, "q")  # the rest of the test left
    while running:  # the review of the missed screens, the menu
        running = key(page, "q")
    asked = []
    lines = page_trace(page)
    for n, line in enumerate(lines):
        if QUESTION in line:
            asked.append(n)
    return len(asked)


def log_lines(browser, url):
    data = read_file(browser, url, LOG)
    return None if data is None else data.decode().splitlines()


def main():
    site = os.path.abspath(sys.argv[1])
    server = http.server.ThreadingHTTPServer(
        ("127.0.0.1", 0), functools.partial(QuietHandler, directory=site))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/" % server.server_address[1]
    browser = Chromium()
    try:
        page = Page(browser, url + "?trace=1&seed=9")
        page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
        # Without the choice: a test writes no log.
        review_test(page, 2)
        check(log_lines(browser, url) is None, "without the choice a test wrote " + LOG)

        # The choice, kept over a reload.
        page.eval("(() => { const b = document.getElementById('choice-review');"
                  " b.checked = true; b.dispatchEvent(new Event('change')); })()")
        page.send("Page.reload")
        page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
        check(page.eval("document.getElementById('choice-review').checked"),
              "Remember my answers is kept over a reload")

        asked = review_test(page, 3)
        check(asked == 4, "the first review test showed %d questions, not 3 answered and 1 left" % asked)
        first = log_lines(browser, url)
        check(first is not None and len(first) == 4, "the log holds its first line and 3 answers: %r" % first)

        page.send("Page.reload")
        page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
        check(log_lines(browser, url) == first, "the log is kept over a reload")
        review_test(page, 2)
        second = log_lines(browser, url) or []
        check(second[:4] == first, "the second test appended after the first answers")
        check(len(second) == 6, "the second test added its 2 answers: %d lines" % len(second))
        before = {line.split("\t")[4] for line in first[1:]}
        after = {line.split("\t")[4] for line in second[4:]}
        check(not before & after, "the second test asked none of the cards answered minutes before")
    finally:
        browser.close()
        server.shutdown()
    if failures:
        print("review page tests: %d failed" % len(failures))
        return 1
    print("review page tests: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
