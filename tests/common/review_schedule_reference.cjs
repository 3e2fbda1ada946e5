// Random answer histories scheduled by the reference scheduler (ts-fsrs, its
// defaults, no fuzz), one line per answer, for review_schedule_test to replay.
//   node review_schedule_reference.cjs TS_FSRS_DIR COUNT SEED [LEARNING RELEARNING]
// LEARNING and RELEARNING are the short-term steps, such as 1m,10m and 10m
// (the defaults), or none.
// Each history starts with "H <n> <retention> [<learning> <relearning>]"; each answer is
//   <time ms> <grade> <state> <stability> <difficulty> <scheduled days> <due ms> <step> <lapses>
'use strict';
const path = require('path');
const [dir, countText, seedText, learningText, relearningText] = process.argv.slice(2);
const steps = (text) => (text === 'none' ? [] : text.split(','));
const stepOptions = learningText === undefined ? {} :
    { learning_steps: steps(learningText), relearning_steps: steps(relearningText) };
const { fsrs, createEmptyCard } = require(path.join(dir, 'dist', 'index.cjs'));

let seed = Number(seedText) >>> 0;
function random() {  // mulberry32
  seed = (seed + 0x6d2b79f5) >>> 0;
  let t = seed;
  t = Math.imul(t ^ (t >>> 15), t | 1);
  t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (n) => Math.floor(random() * n);

const MINUTE = 60000, DAY = 86400000;
const retentions = [0.9, 0.9, 0.8, 0.95];
const out = [];
for (let h = 0; h < Number(countText); ++h) {
  const retention = retentions[h % retentions.length];
  const scheduler = fsrs({ request_retention: retention, enable_fuzz: false, ...stepOptions });
  let now = Date.UTC(2026, 0, 1) + pick(DAY);
  let card = createEmptyCard(new Date(now));
  const answers = 1 + pick(24);
  out.push(learningText === undefined ? `H ${h} ${retention}`
                                      : `H ${h} ${retention} ${learningText} ${relearningText}`);
  for (let a = 0; a < answers; ++a) {
    // Mostly Good, often Again, sometimes Hard, now and then Easy.
    const roll = random();
    const grade = roll < 0.25 ? 1 : roll < 0.4 ? 2 : roll < 0.92 ? 3 : 4;
    const result = scheduler.next(card, new Date(now), grade);
    card = result.card;
    out.push([now, grade, card.state, card.stability, card.difficulty, card.scheduled_days,
              card.due.getTime(), card.learning_steps, card.lapses].join(' '));
    // The next answer: on time, early, late, or much later.
    const wait = card.due.getTime() - now;
    const kind = pick(6);
    if (kind === 0) now += pick(30) * MINUTE;
    else if (kind === 1) now += Math.floor(wait * random());
    else if (kind <= 3) now += wait + pick(3 * 60) * MINUTE;
    else if (kind === 4) now += wait + pick(40) * DAY + pick(DAY);
    else now += Math.max(wait, 0) + pick(400) * DAY;
  }
}
process.stdout.write(out.join('\n') + '\n');
