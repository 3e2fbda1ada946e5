"""What a screen reader gets on the page, read from Chromium's accessibility
tree (DevTools' Accessibility domain): TIBREN's study says the word's
characters and its PinYin with the tone marks, and at every question of the
test the word asked stands there as characters, so that a blind learner can
answer it; the listening test shows nothing of its word.

usage: reader_test.py SITE_DIR
"""
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp import Chromium, Page  # noqa: E402
from page_test import check, failures, key_events, press, serve, start_program  # noqa: E402

CHINESE = re.compile("[\u4e00-\u9fff]")


def heard(page):
    """The text of the screen's region as the accessibility tree has it."""
    document = page.send("DOM.getDocument")["root"]["nodeId"]
    node = page.send("DOM.querySelector", {"nodeId": document, "selector": "#screen-text"})["nodeId"]
    tree = page.send("Accessibility.getPartialAXTree", {"nodeId": node, "fetchRelatives": True})
    texts = [n["name"]["value"] for n in tree["nodes"]
             if n.get("role", {}).get("value") == "StaticText" and "name" in n]
    return "\n".join(texts)


def key(page, letter):
    waits = page.eval("suitePage.keyWaits")
    for code in key_events([ord(letter)]):
        press(page, code)
    page.wait_for("suitePage.keyWaits > %d && suitePage.waiting" % waits, timeout=60,
                  what="the key wait after " + letter)
    page.wait_for("document.getElementById('screen-text').textContent === suitePage.screenReading()",
                  timeout=5, what="the region up to date")


def main():
    server, url = serve(os.path.abspath(sys.argv[1]))
    browser = Chromium()
    try:
        page = Page(browser, url)
        page.send("Accessibility.enable")
        start_program(page, "1")
        key(page, "x")  # past the title
        key(page, "S")
        study = heard(page)
        print("READER study=%r" % study)
        check("你好" in study and "nǐ hǎo" in study,
              "study's first screen is heard without its characters and tones: %r" % study)
        key(page, "Q")
        key(page, "B")
        asked = 0
        for question in range(40):
            text = heard(page)
            if "select  correct answer" not in text and "select correct answer" not in text:
                break
            asked += 1
            first_row = text.split("\n")[0]
            check(CHINESE.search(first_row),
                  "question %d: the word asked is not heard: %r" % (question + 1, text[:200]))
            key(page, "1")
        print("READER questions_heard=%d" % asked)
        check(asked >= 5, "only %d questions were heard" % asked)
    finally:
        browser.close()
        server.shutdown()
    if failures:
        print("reader page tests: %d failed" % len(failures))
        return 1
    print("reader page tests: all passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
