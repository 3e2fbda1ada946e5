// The screen's texts, for a screen reader: each text at its place, over the
// text drawn before at the same place (the programs draw only a text's
// glyphs, and change a text by drawing at its place again); a clear empties
// the screen; a part taken (get) keeps its texts, and put back as a copy
// brings them where it goes. Read in screen order: rows from the top, each
// from the left, blanks dropped. A program's words for a drawing (a word's
// characters, its sound with the tone marks: "describe") stand at their
// place too, over the text there, until the screen is cleared or that place
// written again.
'use strict';
window.SuiteScreenText = (function () {
  const SHOWN_AFTER_MS = 150;  // a burst of drawing is read once it is over
  const screenText = { texts: [], described: [], taken: [], takenSize: null, timer: 0 };
  const inside = (a, x1, y1, x2, y2) => a.x >= x1 && a.x < x2 && a.y >= y1 && a.y < y2;

  function event(kind, x1, y1, x2, y2, text) {
    const t = screenText;
    const elsewhere = (a) => a.x !== x1 || a.y !== y1;
    if (kind === 'text') {
      t.texts = t.texts.filter(elsewhere);
      t.described = t.described.filter(elsewhere);
      t.texts.push({ x: x1, y: y1, s: text });
    } else if (kind === 'describe') {
      t.described = t.described.filter(elsewhere);
      t.described.push({ x: x1, y: y1, s: text });
    } else if (kind === 'clear') {
      t.texts = [];
      t.described = [];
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

  // drawnOnly: the texts drawn, without the words for the drawings.
  function reading(drawnOnly) {
    const rows = new Map();
    const described = drawnOnly ? [] : screenText.described;
    const shown = screenText.texts.filter((a) => !described.some((d) => d.x === a.x && d.y === a.y));
    for (const a of shown.concat(described)) {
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
    screenText.described = [];
    screenText.taken = [];
    screenText.takenSize = null;
    document.getElementById('screen-text').textContent = '';
  }

  return { event, reading, show, reset };
})();
