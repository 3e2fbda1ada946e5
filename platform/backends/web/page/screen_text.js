// The screen's texts, for a screen reader: each text at its place, over the
// text drawn before at the same place (the programs draw only a text's
// glyphs, and change a text by drawing at its place again); a clear empties
// the screen; a part taken (get) keeps its texts, and put back as a copy
// brings them where it goes. Read in screen order: rows from the top, each
// from the left, blanks dropped.
'use strict';
window.SuiteScreenText = (function () {
  const SHOWN_AFTER_MS = 150;  // a burst of drawing is read once it is over
  const screenText = { texts: [], taken: [], takenSize: null, timer: 0 };
  const inside = (a, x1, y1, x2, y2) => a.x >= x1 && a.x < x2 && a.y >= y1 && a.y < y2;

  function event(kind, x1, y1, x2, y2, text) {
    const t = screenText;
    if (kind === 'text') {
      t.texts = t.texts.filter((a) => a.x !== x1 || a.y !== y1);
      t.texts.push({ x: x1, y: y1, s: text });
    } else if (kind === 'clear') {
      t.texts = [];
    } else if (kind === 'get') {
      t.taken = t.texts.filter((a) => a.x >= x1 && a.y >= y1 && a.x + 8 * a.s.length <= x2 + 1 &&
                                      a.y + 8 <= y2 + 1)
        .map((a) => ({ x: a.x - x1, y: a.y - y1, s: a.s, w: x2 - x1 + 1, h: y2 - y1 + 1 }));
      t.takenSize = [x2 - x1 + 1, y2 - y1 + 1];
    } else if (kind === 'put' && text === 'copy' && t.takenSize) {
      const [w, h] = t.takenSize;
      t.texts = t.texts.filter((a) => !inside(a, x1, y1, x1 + w, y1 + h));
      for (const a of t.taken) t.texts.push({ x: a.x + x1, y: a.y + y1, s: a.s });
    } else {
      return;
    }
    clearTimeout(t.timer);
    t.timer = setTimeout(show, SHOWN_AFTER_MS);
  }

  function reading() {
    const rows = new Map();
    for (const a of screenText.texts) {
      const s = a.s.trim();
      if (!s) continue;
      if (!rows.has(a.y)) rows.set(a.y, []);
      rows.get(a.y).push({ x: a.x, s });
    }
    return Array.from(rows.keys()).sort((a, b) => a - b)
      .map((y) => rows.get(y).sort((a, b) => a.x - b.x).map((a) => a.s).join(' ')).join('\n');
  }

  // The texts into the page's live region (#screen-text).
  function show() {
    clearTimeout(screenText.timer);
    const text = reading();
    const region = document.getElementById('screen-text');
    if (region.textContent !== text) region.textContent = text;
  }

  // A new program starts on an empty screen.
  function reset() {
    screenText.texts = [];
    screenText.taken = [];
    screenText.takenSize = null;
    document.getElementById('screen-text').textContent = '';
  }

  return { event, reading, show, reset };
})();
