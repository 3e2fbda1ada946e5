// The reference scheduler (ts-fsrs, its defaults, no fuzz) replaying a review
// log under node, to set beside bench_review's own reading of the same log:
//   node review_reference_bench.cjs TS_FSRS_DIR LOG
// Prints the median of 3 runs of reading the file, parsing its lines and
// replaying every card's answers, in milliseconds.
'use strict';
const fs = require('fs');
const path = require('path');
const [dir, log] = process.argv.slice(2);
const { fsrs, createEmptyCard } = require(path.join(dir, 'dist', 'index.cjs'));
const GRADES = { again: 1, hard: 2, good: 3, easy: 4 };

function replay() {
  const scheduler = fsrs({ enable_fuzz: false });
  const text = fs.readFileSync(log, 'utf8');
  const cards = new Map();
  for (const line of text.split('\n')) {
    if (line === '' || line[0] === '#')
      continue;
    const f = line.split('\t');
    if (f.length !== 10)
      continue;
    const when = new Date(f[1]);
    let card = cards.get(f[4]);
    if (!card)
      card = createEmptyCard(when);
    cards.set(f[4], scheduler.next(card, when, GRADES[f[7]]).card);
  }
  return cards.size;
}

const times = [];
let size = 0;
for (let run = 0; run < 3; ++run) {
  const start = process.hrtime.bigint();
  size = replay();
  times.push(Number(process.hrtime.bigint() - start) / 1e6);
}
times.sort((a, b) => a - b);
process.stdout.write(`reference: ${size} cards, ${times[1].toFixed(0)} ms (median of 3)\n`);
