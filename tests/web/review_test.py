"""TIBREN's review log on the page, in a real headless Chromium: "Remember my
answers" is kept in the browser and gives TIBREN --review; a review test's
answers go into FOREIA01.PIN.review.tsv in the browser's folder, which a
reload keeps; the next test after the reload asks none of the screens
answered before it and adds its answers after the first ones. The on-screen
keys offer U only with the choice (and the other options' keys as the
manual's table has them). The ready course's entry: its review asks the
course's first word, shows the right answer after a wrong one, and the
on-screen U takes the answer back, in a folder of its own.

usage: review_test.py SITE_DIR
"""
import functools
import http.server
import json
import os
import re
import shutil
import sys
import tempfile
import threading
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Chromium, Page  # noqa: E402
from page_test import (QuietHandler, check, downloaded_zips, failures, key_events,  # noqa: E402
                       page_trace, press, read_file, start_program)

LOG = "FOREIA01.PIN.review.tsv"
QUESTION = "select  correct answer  or  Quit"
MANUAL = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "manual.md")
SCREEN_BYTES = 235  # a lesson file's record; its first is the file's header
SOUND_ON, STROKE_DELAY = 40, 41  # in the settings file (a byte, an int16)
OFFERED_KEYS = "Array.from(document.querySelectorAll('#option-keys button')).map((b) => b.dataset.key)"


def key(page, char):
    """One key once the program waits for it; true while the program runs on."""
    waits = page.eval("suitePage.keyWaits")
    press(page, key_events([ord(char)])[0])
    page.wait_for("suitePage.state === 'start' || (suitePage.keyWaits > %d && suitePage.waiting)"
                  % waits, timeout=60, what="the program after " + char)
    return page.eval("suitePage.state") == "running"


def review_test(page, answers):
    """TIBREN: past the title, B, `answers` answers, then Q until it has ended.
    The screens asked, by the trace's given items, and the options' keys
    that the on-screen keys offered."""
    start_program(page, "1")
    offered = page.eval(OFFERED_KEYS)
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
    return len(asked), offered


def manual_option_keys():
    """The manual's one table of the opt-in test keys: (key, option) pairs."""
    text = open(MANUAL, encoding="utf-8").read()
    table = text.split("### The keys of the opt-in test kinds", 1)[1].split("\n## ", 1)[0]
    return sorted((k.lower(), o) for k, o in re.findall(r"^\| ([A-Z]) \| `(--[a-z-]+)` \|", table, re.M))


def course_file(page, name):
    """A file of the page's course folder, as text (None when it has none)."""
    return page.eval("SuiteCourse.copy.under(false, (c) => { const p = '/course/%s';"
                     " return c.FS.analyzePath(p).exists ? new TextDecoder().decode(c.FS.readFile(p))"
                     " : null; })" % name)


def first_meaning(site):
    """The meaning of the course's first word (its first lesson's first screen)."""
    data = open(os.path.join(site, "course", "WORDSA01.PIN"), "rb").read()
    record = data[SCREEN_BYTES:2 * SCREEN_BYTES]
    return record[3:3 + record[2]].decode("latin-1").strip()


def offered_choices(page):
    """The question's four choices as the screen reads them: text -> digit."""
    choices = {}
    for line in page.eval("suitePage.screenReading(true)").splitlines():
        found = re.match(r"([1-4])\) (.*)", line)
        if found:
            choices[found.group(2).strip()] = found.group(1)
    return choices


def test_course(browser, url, site):
    """The ready course's entry with the on-screen keys: TIBREN's review in the
    course's own folder asks its first word; a wrong answer shows the right
    one; a tap on U takes it back and the word is asked again."""
    page = Page(browser, url + "?trace=1&seed=9&keys")
    page.wait_for("window.suitePage && suitePage.state === 'start' && "
                  "!!document.getElementById('run-course')", what="the start screen's course entry")
    # The course's folder filled, then its settings as a learner may set them
    # (D): no sound, no pause between strokes, so that the test takes no
    # time on the title tune and on the characters drawn stroke by stroke.
    check(page.eval("SuiteCourse.fill()") > 40, "the course's files are put in its folder")
    page.eval("SuiteCourse.copy.under(true, (c) => { const p = '/course/ZUZO.SHU';"
              " const b = c.FS.readFile(p); b[%d] = 0; b[%d] = 0; b[%d] = 0; c.FS.writeFile(p, b); })"
              % (SOUND_ON, STROKE_DELAY, STROKE_DELAY + 1))
    page.eval("document.getElementById('run-course').click()")
    page.wait_for("suitePage.state === 'running' && suitePage.waiting", timeout=60,
                  what="TIBREN on the course")
    check(page.eval("suitePage.running.arguments.slice(0, 2)") == ["--course", "--review"],
          "the entry starts tibren --course --review: %r" % page.eval("suitePage.running.arguments"))
    check(page.eval(OFFERED_KEYS) == ["u"], "the course's review offers U on the on-screen keys")
    key(page, " ")
    key(page, "b")
    choices = offered_choices(page)
    meaning = first_meaning(site)
    if not check(meaning in choices and len(choices) == 4,
                 "the first question asks the course's first word (%r): %r" % (meaning, choices)):
        return
    word = page.eval("suitePage.screenReading()").splitlines()[0]
    right = choices[meaning]
    key(page, str(int(right) % 4 + 1))  # a wrong answer
    said = [json.loads(line).get("s", "") for line in page_trace(page)]
    check("  Sorry that was wrong  " in said and "The right answer is %s)" % right in said,
          "a wrong answer is told and the right one shown: %r" % said[-8:])
    answered = (course_file(page, "WORDSA01.PIN.review.tsv") or "").splitlines()
    check(len(answered) == 2, "the answer is in the course's log: %r" % answered)
    waits = page.eval("suitePage.keyWaits")
    page.eval("document.getElementById('option-key-u').click()")
    page.wait_for("suitePage.keyWaits > %d && suitePage.waiting" % waits, timeout=60,
                  what="the question after the on-screen U")
    again = page.eval("suitePage.screenReading()").splitlines()[0]
    check(again == word and meaning in offered_choices(page),
          "after U the first word is asked again: %r, not %r" % (again, word))
    undone = (course_file(page, "WORDSA01.PIN.review.tsv") or "").splitlines()
    check(len(undone) == 3 and undone[2].split("\t")[2:4] == ["undo", answered[1].split("\t")[0]],
          "U appended an undo line of that answer: %r" % undone)
    running = key(page, "q")
    while running:
        running = key(page, "q")
    data = page.eval("suitePage.files.under(false, (c) => c.FS.readdir('/data'))")
    check(not [n for n in data if n.startswith("WORDSA")],
          "the starter folder has none of the course's files: %r" % data)
    # Every start of the entry copies in what the course's folder lacks, and
    # nothing else: the log stays.
    page.eval("SuiteCourse.copy.under(true, (c) => c.FS.unlink('/course/WORDSA15.PIN'))")
    check(page.eval("SuiteCourse.fill()") == 1 and page.eval("SuiteCourse.fill()") == 0 and
          (course_file(page, "ZUZO.SHU") or "")[SOUND_ON] == "\0" and
          (course_file(page, "WORDSA01.PIN.review.tsv") or "").splitlines() == undone,
          "the course's folder is given back the lesson it lacked, its log kept")
    # The course's folder, the answers with it, in one zip from the file panel.
    downloads = tempfile.mkdtemp(prefix="review-test-30d-")
    try:
        browser.send("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        page.eval("document.getElementById('download-course').click()")
        page.wait_for("document.getElementById('file-message').textContent.includes('files of the "
                      "ready course')", what="the course's zip made")
        names = downloaded_zips(downloads)
        log = None
        if names:
            with zipfile.ZipFile(os.path.join(downloads, names[0])) as z:
                log = z.read("WORDSA01.PIN.review.tsv").decode().splitlines() if (
                    "WORDSA01.PIN.review.tsv" in z.namelist() and "WORDSA15.YAL" in z.namelist()) else None
        check(log == undone, "the course's zip holds its lessons and its log: %s" % names)
    finally:
        shutil.rmtree(downloads, ignore_errors=True)
    browser.send("Target.closeTarget", {"targetId": page.target})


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
        # Without the choice: a test writes no log, and no key of an option is offered.
        _, offered = review_test(page, 2)
        check(log_lines(browser, url) is None, "without the choice a test wrote " + LOG)
        check(offered == [], "without a choice the on-screen keys offer no option's key: %r" % offered)
        table = sorted((k["key"], k["option"]) for k in page.eval("SuiteKeys.OPTION_KEYS"))
        check(table == manual_option_keys(), "the on-screen keys of the options are the manual's "
              "table: %r, %r" % (table, manual_option_keys()))

        # The choice, kept over a reload.
        page.eval("(() => { const b = document.getElementById('choice-review');"
                  " b.checked = true; b.dispatchEvent(new Event('change')); })()")
        page.send("Page.reload")
        page.wait_for("window.suitePage && suitePage.state === 'start'", what="the start screen")
        check(page.eval("document.getElementById('choice-review').checked"),
              "Remember my answers is kept over a reload")

        asked, offered = review_test(page, 3)
        check(asked == 4, "the first review test showed %d questions, not 3 answered and 1 left" % asked)
        check(offered == ["u"], "with the choice the on-screen keys offer U: %r" % offered)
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
        if os.path.isfile(os.path.join(site, "course", "index.json")):
            test_course(browser, url, site)
        else:
            print("review page tests: the site has no ready course (no open data): its entry not tested")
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
