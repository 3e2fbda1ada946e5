// The start screen's lookup box: words looked up in the dictionary by
// characters (simplified or traditional), PinYin with or without tones, or
// English; chosen entries added to a word list in the folder (WORDLIST.TXT);
// lessons made from the list into the folder. All of it by the data tool
// (cardtool lookup, lookup --add, words), as on the desktop.
//
// The dictionary is the open data the data tool reads (the site's
// dictionary/, 23 MB, 10 MB compressed), fetched at the box's first use
// with its progress and kept in a cache of its own for later and offline
// visits. The data tool makes its index from it once (a few seconds), and the
// index is kept beside it, so that a later visit looks up at once.
//
// Two modules of the data tool, each in a worker of its own
// (lookup_worker.js), so that the page stays responsive while they work: one
// that looks up (the dictionary's files and the index in its memory, small
// otherwise), and one made for each heavy job (the index, the lessons: the
// whole dictionary read, some 250 MB) and let go after it. The folder stays
// with the page: a job is given a copy of it, taken under the folder's lock,
// and what the job wrote is written through before the lock is let go.
'use strict';
window.SuiteLookup = (function () {
  const DATA = '/open-data';                  // laid out as --data reads it (lookup_worker.js)
  const INDEX = DATA + '/lookup-index.txt';
  const INDEX_KEY = 'dictionary/lookup-index.txt';  // its place in the cache
  const FOLDER = '/data';
  const LIST = 'WORDLIST.TXT';
  const MOST = 10;
  // Not named flashcards-…: the service worker drops those of other builds.
  const CACHE_PREFIX = 'dictionary-';
  const folder = window.SuiteFolder;
  const load = window.SuiteLoad;
  const files = window.SuiteFiles;
  const $ = (id) => document.getElementById(id);

  const lookup = {
    state: 'idle',    // idle, fetching, indexing, ready, failed (what the page's tests read)
    times_ms: [],     // each lookup's time in the data tool
    indexMade_ms: 0,  // the index's making, when it was made in this visit
    lessons_ms: 0,    // the last lessons' making
    fetched: 0,       // bytes of the dictionary fetched from the site in this visit
    dictionary: null, // { version, bytes: name -> Uint8Array }
    tool: null,       // the worker that looks up
    entries: [],      // the last lookup's entries
    query: '',
    actions: 0,       // lookups, additions and lessons finished (or failed)
  };

  function say(text, error) {
    const p = $('lookup-status');
    p.textContent = text;
    p.className = error ? 'error' : '';
  }
  const megabytes = (n) => (n / 1024 / 1024).toLocaleString('en', { maximumFractionDigits: 1 }) + ' MB';

  // ---- The dictionary's files: from the cache when kept, else from the site.
  async function openCache(version) {
    if (!window.caches) return null;
    try {
      const cache = await caches.open(CACHE_PREFIX + version);
      // Older versions go once this one is in use.
      for (const name of await caches.keys())
        if (name.startsWith(CACHE_PREFIX) && name !== CACHE_PREFIX + version) caches.delete(name);
      return cache;
    } catch (e) {
      return null;
    }
  }

  // The version the site has now; offline, the one kept last.
  async function currentVersion() {
    let response;
    try {
      response = await fetch('dictionary/files.json', { cache: 'no-store' });
    } catch (e) {
      response = null;
    }
    if (response && response.ok) {
      const listed = await response.json();
      try { localStorage.setItem('suite-dictionary', listed.version); } catch (e) { /* not kept */ }
      return listed;
    }
    let kept = null;
    try { kept = localStorage.getItem('suite-dictionary'); } catch (e) { /* none */ }
    if (kept && window.caches && await caches.has(CACHE_PREFIX + kept)) {
      const cache = await caches.open(CACHE_PREFIX + kept);
      const listed = await cache.match('dictionary/files.json');
      if (listed) return listed.json();
    }
    if (response && response.status === 404)
      throw new Error('this site was built without the dictionary (its dictionary/ folder is ' +
                      'missing), so the lookup box cannot work here');
    throw new Error('the dictionary could not be fetched' +
                    (response ? ' (' + response.status + ' ' + response.statusText + ')'
                              : ': the site cannot be reached (offline?)') +
                    '. It is fetched once, at the first lookup; try again when online');
  }

  async function fetchDictionary() {
    const listed = await currentVersion();
    const cache = await openCache(listed.version);
    const bytes = {};
    const missing = [];
    for (const name of listed.files) {
      const kept = cache && await cache.match('dictionary/' + name);
      if (kept) bytes[name] = new Uint8Array(await kept.arrayBuffer());
      else missing.push(name);
    }
    if (missing.length) {
      lookup.state = 'fetching';
      const got = {};
      let kept = 0;
      for (const name of Object.keys(bytes)) kept += bytes[name].length;
      let failed = false;  // the others' progress is no longer shown
      const progress = () => {
        if (failed) return;
        const sum = Object.values(got).reduce((a, b) => a + b, kept);
        say('Fetching the dictionary (once; it is kept for later)… ' + megabytes(sum) +
            (listed.bytes ? ' of ' + megabytes(listed.bytes) : ''));
      };
      progress();
      await Promise.all(missing.map(async (name) => {
        const url = 'dictionary/' + name;
        const data = await load.withProgress(url, (n) => {
          got[name] = n;
          progress();
        }).catch((e) => {
          failed = true;
          throw new Error('the dictionary could not be fetched (' + e.message + '); try again ' +
                          'when online');
        });
        bytes[name] = data;
        lookup.fetched += data.length;
      }));
      if (cache) {
        try {
          for (const name of missing) await cache.put('dictionary/' + name, new Response(bytes[name]));
          await cache.put('dictionary/files.json', new Response(JSON.stringify(listed)));
        } catch (e) { /* not kept: fetched again next time */ }
      }
    }
    return { version: listed.version, bytes, cache };
  }

  // ---- The data tool, in a worker: tool.run(job) answers as the worker
  // does (lookup_worker.js); tool.end() lets it go.
  let wasm = null;
  async function newTool() {
    if (!wasm) wasm = await load.withProgress('cardtool.wasm', () => {});
    const worker = new Worker('lookup_worker.js');
    const waiting = new Map();  // id -> { resolve, reject }
    let next = 0;
    const fail = (why) => {
      tool.dead = why;
      for (const { reject } of waiting.values()) reject(new Error(why));
      waiting.clear();
    };
    worker.onmessage = (event) => {
      const { id, answer, error } = event.data;
      const waiter = waiting.get(id);
      if (!waiter) return;  // given up (the tool was let go)
      waiting.delete(id);
      if (error === undefined) waiter.resolve(answer);
      else waiter.reject(new Error(error));
    };
    worker.onerror = (event) => {
      event.preventDefault();
      fail('the data tool stopped (' + (event.message || 'it could not be loaded') + ')');
    };
    const tool = {
      dead: '',  // why it can no longer run
      run: (job) => new Promise((resolve, reject) => {
        if (tool.dead) throw new Error(tool.dead);
        waiting.set(++next, { resolve, reject });
        worker.postMessage({ id: next, job });
      }),
      end: () => {
        worker.terminate();
        fail('the data tool was let go');
      },
    };
    try {
      await tool.run({ start: { wasm, dictionary: lookup.dictionary.bytes } });
    } catch (e) {
      tool.end();
      throw e;
    }
    return tool;
  }

  // How long the data tool has been at a job, shown beside what it does.
  async function working(text, job) {
    const started = performance.now();
    const tick = () => say(text + ' ' + Math.floor((performance.now() - started) / 1000) + ' s');
    say(text);
    const timer = setInterval(tick, 1000);
    try {
      return await job;
    } finally {
      clearInterval(timer);
    }
  }

  const SOURCES = ['--data', DATA, '--index', INDEX];

  // The module that looks up, with the index: kept, or made once by a module
  // of its own and kept.
  async function ready() {
    if (lookup.tool && lookup.tool.dead) lookup.tool = lookup.starting = null;  // started again
    if (lookup.tool) return lookup.tool;
    if (!lookup.starting) {
      lookup.starting = (async () => {
        lookup.dictionary = await fetchDictionary();
        const cache = lookup.dictionary.cache;
        const tool = await newTool();
        const kept = cache && await cache.match(INDEX_KEY);
        if (kept) {
          await tool.run({ put: { [INDEX]: new Uint8Array(await kept.arrayBuffer()) } });
        } else {
          lookup.state = 'indexing';
          const text = 'Making the dictionary\'s index (once, a few seconds)…';
          say(text);
          const started = performance.now();
          let made;
          try {
            made = await working(text, (async () => {
              const maker = await newTool();
              try {
                const done = await maker.run({ args: ['lookup', ...SOURCES, '--', '的'] });
                return { ...done, index: (await maker.run({ read: [INDEX] }))[INDEX] };
              } finally {
                maker.end();
              }
            })());
          } catch (e) {
            tool.end();
            throw e;
          }
          lookup.indexMade_ms = performance.now() - started;
          const index = made.index;
          if (!index) {
            tool.end();
            throw new Error('the dictionary\'s index could not be made: ' + made.problems.join(' '));
          }
          await tool.run({ put: { [INDEX]: index } });
          if (cache) {
            try { await cache.put(INDEX_KEY, new Response(index)); } catch (e) { /* made again next time */ }
          }
        }
        lookup.tool = tool;
        lookup.state = 'ready';
        return tool;
      })();
      lookup.starting.catch(() => { lookup.starting = null; });
    }
    return lookup.starting;
  }

  // An entry line of cardtool lookup: "钱 (錢)  qián  money  rank 169  钱 = 钅 戋 (...)".
  function entryOf(line) {
    const fields = line.split('  ');
    const word = /^(\S+)(?: \((\S+)\))?$/.exec(fields[0]) || [fields[0], fields[0]];
    return {
      simplified: word[1], traditional: word[2] || word[1], pinyin: fields[1] || '',
      meaning: fields[2] || '', rank: /^rank \d+$/.test(fields[3] || '') ? +fields[3].slice(5) : 0,
      parts: fields.slice(4).join('  '),
    };
  }

  async function find(query) {
    query = query.trim();
    if (!query) {
      say('Type characters, PinYin or an English word to look up.', true);
      return;
    }
    $('lookup-results').textContent = '';
    let tool;
    try {
      tool = await ready();
    } catch (e) {
      lookup.state = 'failed';
      say('No lookup: ' + e.message + '.', true);
      return;
    }
    const found = await tool.run({ args: ['lookup', ...SOURCES, '--most', String(MOST), '--', query] });
    lookup.times_ms.push(found.ms);
    if (found.problems.some((p) => p.includes('making it')) && lookup.dictionary.cache) {
      // The kept index was damaged or of other data: the one made now is kept.
      try {
        const index = (await tool.run({ read: [INDEX] }))[INDEX];
        if (index) await lookup.dictionary.cache.put(INDEX_KEY, new Response(index));
      } catch (e) { /* made again next time */ }
    }
    lookup.query = query;
    lookup.entries = found.out.map(entryOf);
    if (found.code !== 0 || lookup.entries.length === 0) {
      const why = found.problems.filter((p) => !p.includes('making it')).join('\n');
      // The tool's own "nothing found for ..." is said once, not after "Nothing found: ".
      const text = !why ? 'Nothing found: no entry for ' + query
                 : why.startsWith('nothing found') ? 'N' + why.slice(1) : 'Nothing found: ' + why;
      say(text + '.', true);
      return;
    }
    say(lookup.entries.length + (lookup.entries.length === 1 ? ' entry' : ' entries') +
        ' for “' + query + '”, the best first. “Add” puts a word on your list (' + LIST + ').');
    showEntries();
  }

  function showEntries() {
    const list = $('lookup-results');
    list.textContent = '';
    lookup.entries.forEach((entry, i) => {
      const item = document.createElement('li');
      const head = document.createElement('p');
      const word = document.createElement('span');
      word.className = 'lookup-word';
      word.lang = 'zh-Hans';
      word.textContent = entry.simplified;
      head.append(word);
      if (entry.traditional !== entry.simplified) {
        const traditional = document.createElement('span');
        traditional.lang = 'zh-Hant';
        traditional.className = 'lookup-traditional';
        traditional.textContent = entry.traditional;
        traditional.title = 'the traditional form';
        head.append(' ', traditional);
      }
      const pinyin = document.createElement('span');
      pinyin.className = 'lookup-pinyin';
      pinyin.textContent = entry.pinyin;
      head.append(' ', pinyin, ' ', entry.meaning);
      const more = document.createElement('p');
      more.className = 'lookup-more';
      more.textContent = (entry.rank ? 'rank ' + entry.rank.toLocaleString('en') + ' of the commonest words'
                                     : 'not among the ranked words') +
          (entry.parts ? ' · ' + entry.parts : '');
      const add = document.createElement('button');
      add.type = 'button';
      add.textContent = 'Add';
      add.setAttribute('aria-label', 'Add ' + entry.simplified + ' ' + entry.pinyin + ' to ' + LIST);
      const query = lookup.query;
      add.onclick = () => act(() => addEntry(query, i + 1, entry, add), LIST + ': the word was not added: ');
      item.append(add, head, more);
      list.append(item);
    });
  }

  // ---- The list and the lessons, in the folder: each under the folder's
  // lock, the data tool given the page's copy of the folder and what it
  // wrote taken back into the copy, which writes it through.
  let copy = null;
  function inFolder(tool, job) {
    if (!copy) copy = folder.copy(folder.plainFS(), FOLDER);
    return copy.under(true, async () => {
      const FS = copy.FS;
      const before = copy.files();
      const done = await tool.run({
        ...job, folder: Array.from(before, ([name, file]) => ({ name, bytes: file.bytes, mode: file.mode })),
      });
      const after = new Set();
      for (const file of done.folder) {
        after.add(file.name);
        const path = FOLDER + '/' + file.name;
        const was = before.get(file.name);
        if (was && was.mode === file.mode && sameBytes(was.bytes, file.bytes)) continue;
        FS.writeFile(path, file.bytes);
        FS.chmod(path, file.mode);
      }
      for (const name of before.keys())
        if (!after.has(name)) FS.unlink(FOLDER + '/' + name);
      return done;
    });
  }
  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }
  function notReady() {
    return typeof folder.ready === 'function' && !folder.ready();
  }

  async function addEntry(query, place, entry, button) {
    if (notReady()) {
      say('The folder is not open yet: allow the page to use it first.', true);
      return;
    }
    const tool = await ready();
    const added = await inFolder(tool, { args: ['lookup', ...SOURCES, '--most', String(MOST),
      '--add', FOLDER + '/' + LIST, '--pick', String(place), '--', query] });
    if (added.code !== 0) {
      say(LIST + ': the word was not added: ' + added.problems.join(' '), true);
      return;
    }
    const fresh = added.out.some((l) => /: 1 word added/.test(l));
    button.textContent = 'Added';
    button.disabled = true;
    await showList();
    say(entry.simplified + ' ' + entry.pinyin + (fresh ? ' added to ' + LIST + '.' : ' is on ' + LIST +
        ' already.'));
    await files.list();
  }

  // The list as it is now in the folder.
  async function listText() {
    return files.copy.under(false, (copy) => {
      const path = FOLDER + '/' + LIST;
      return copy.FS.analyzePath(path).exists ? new TextDecoder().decode(copy.FS.readFile(path)) : '';
    });
  }

  async function showList() {
    const words = (await listText()).split('\n').map((l) => l.split('\t')[0].trim()).filter(Boolean);
    $('lookup-list-words').textContent = words.length
      ? words.length + (words.length === 1 ? ' word' : ' words') + ': ' + words.join(' ')
      : 'none yet';
    $('lookup-lessons').hidden = words.length === 0;
  }

  // The lesson files a name's lessons have now (NAME01.PIN, ...).
  async function lessonsThere(name) {
    const start = name.replace(/[^A-Za-z0-9]/g, '\\$&');
    const pattern = new RegExp('^' + start + '\\d\\d\\.(PIN|YAL|WAD)$', 'i');
    return files.copy.under(false, (copy) => Array.from(copy.files().keys()).filter((n) => pattern.test(n)));
  }

  // A question in the box, answered by its two buttons.
  function ask(text) {
    return new Promise((resolve) => {
      $('lookup-confirm-text').textContent = text;
      $('lookup-confirm').hidden = false;
      $('lookup-replace').focus();
      const answer = (given) => {
        $('lookup-confirm').hidden = true;
        $('lookup-replace').onclick = $('lookup-keep').onclick = null;
        resolve(given);
      };
      $('lookup-replace').onclick = () => answer(true);
      $('lookup-keep').onclick = () => answer(false);
    });
  }

  async function makeLessons() {
    const name = $('lookup-name').value.trim().toUpperCase();
    if (notReady()) {
      say('The folder is not open yet: allow the page to use it first.', true);
      return;
    }
    const there = await lessonsThere(name);
    if (there.length && !await ask(there.join(', ') + (there.length === 1 ? ' is' : ' are') +
        ' there already. Make them again from the list, in their place? What was changed in them ' +
        'by hand is lost.')) {
      say('The lessons were left as they are.', false);
      return;
    }
    const args = ['words', LIST, '--name', name, ...SOURCES.slice(0, 2), '--ready'];
    if (there.length) args.push('--replace');
    let tool;
    try {
      await ready();
    } catch (e) {
      say('No lessons: ' + e.message + '.', true);
      return;
    }
    let made;
    try {
      made = await working('Making the lessons (a few seconds)…', (async () => {
        tool = await newTool();  // a failure is said by act(): "No lessons: ..."
        const started = performance.now();
        const done = await inFolder(tool, { args, cwd: FOLDER });
        lookup.lessons_ms = performance.now() - started;
        return done;
      })());
    } finally {
      if (tool) tool.end();
    }
    await files.list();  // the panel shows what was made
    const lessons = made.out.filter((l) => /^\S+\.(PIN|YAL|WAD): \d+ screens/.test(l));
    if (made.code !== 0) {
      say('No lessons made: ' + made.problems.join('\n'), true);
      return;
    }
    // "WLISTA01.PIN: 4 screens, ..." each; "WORDLIST.TXT: line 3: ... left out: ..." each.
    const first = lessons.length ? lessons[0].split(':')[0] : name + '01.PIN';
    const leftOut = made.out.filter((l) => /^[^:]+: line \d+: /.test(l)).map((l) => l.replace(/^[^:]*: /, ''));
    // A romanization that cannot spell a word leaves it out of its lesson: "(1 word left out: ...)".
    const lesson = (l) => l.replace(/: (\d+) screens,[^(]*(?:\((.*)\))?$/,
                                    (all, n, why) => ' (' + n + ' screens' + (why ? '; ' + why : '') + ')');
    say('Lessons made: ' + lessons.map(lesson).join(', ') +
        '. TIBREN opens ' + first + ' next (MELDOR opens them too).' +
        (leftOut.length ? '\nLeft out: ' + leftOut.join('; ') : ''), false);
  }

  // Each action of the box once the last has ended (a click meanwhile waits its turn).
  let turn = Promise.resolve();
  function act(body, failed) {
    turn = turn.then(body).catch((e) => say(failed + (e.message || e) + '.', true))
      .finally(() => { lookup.actions++; });
    return turn;
  }

  function build() {
    $('lookup-form').addEventListener('submit', (event) => {
      event.preventDefault();
      const query = $('lookup-text').value;
      act(() => find(query), 'No lookup: ');
    });
    $('lookup-make').onclick = () => act(makeLessons, 'No lessons: ');
    $('lookup-name').addEventListener('keydown', (event) => {
      if (event.key === 'Enter') $('lookup-make').click();
    });
  }

  // Once the folder is open: the list as it is (nothing is fetched before
  // the box is used).
  lookup.build = build;
  lookup.showList = () => (lookup.listShown = showList().catch(() => {}));
  return lookup;
})();
