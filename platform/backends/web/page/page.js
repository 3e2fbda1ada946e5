// The page around the three programs: the start screen, the file panel (over
// the data tool's module), and the services a running program's backend asks
// for through Module.suite (screen, sound, full screen, downloads).
'use strict';
(function () {
  const PROGRAMS = [
    { name: 'TIBREN', file: 'tibren', keys: ['1', 't'], speaks: true,
      line: 'the flash-card trainer: study a lesson screen by screen or test yourself on it' },
    { name: 'MELDOR', file: 'meldor', keys: ['2', 'm'], speaks: true,
      line: 'the lesson editor: make and change the screens of a lesson file' },
    { name: 'FENDU', file: 'fendu', keys: ['3', 'f'],
      line: 'the character editor: draw characters into SHORT.FRM and LONG.FRM' },
  ];
  // The choices on the start screen, each an option given to the programs it
  // names when ticked (kept in this browser). To add one: an entry here.
  //   id: a short name (its checkbox is #choice-ID, kept as suite-choice-ID)
  //   label: the text beside the box; help: a line under it (optional)
  //   programs: the programs that take it, e.g. ['TIBREN']
  //   args: the command-line options given when ticked, e.g. ['--review']
  //   ticked: called with true or false and the choice's help line when the
  //   box is ticked or not, and at the start (optional)
  const CHOICES = [
    { id: 'review', label: 'Remember my answers', programs: ['TIBREN'], args: ['--review'],
      help: 'the test asks the words due for review, then new ones; ' +
            'the answers are kept beside the lesson (LESSON.review.tsv)' },
    { id: 'speak', label: 'Speak the words', programs: ['TIBREN', 'MELDOR'], args: ['--speak'],
      help: 'Mandarin by espeak-ng: the voice loads once (18 MB) and is kept for offline use',
      ticked: speechTicked },
  ];

  const FOLDER = '/data';
  const SEEDED = FOLDER + '/.seeded';  // the starter data went in once
  const folder = window.SuiteFolder;
  const SILENCE_SUSPEND_MS = 500;      // the audio clock rests after this much silence
  const AUDIO_LEAD_S = 0.03;           // tones are scheduled this far ahead
  const params = new URLSearchParams(location.search);
  // Tests: each save holds the folder's lock this long first (?savedelay=MS).
  if (params.has('savedelay')) folder.saveDelay_ms = +params.get('savedelay');
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d');
  const frame = document.createElement('canvas');  // the 320 x 200 screen itself
  frame.width = 320;
  frame.height = 200;
  const frameContext = frame.getContext('2d');

  const page = window.suitePage = {
    tool: null,       // the data tool's module: the folder while no program runs
    running: null,    // the running program's module
    last: null,       // the last program's module (its trace stays readable)
    state: 'loading', // loading, start, running
    keyWaits: 0,      // how many times a program waited for a key
    keysTaken: 0,     // how many keys (bytes) the program took
    waiting: false,   // a program waits for a key now
    firstFrame_ms: null,
  };

  // ---- Sound: a square wave through the speaker's filters (speaker_filter.h).
  const audio = { context: null, allowed: false, graph: null, base: null, level: 0,
                  suspendTimer: 0, constants: null, last: 0 };

  function allowSound() {
    if (!audio.context) {
      try { audio.context = new AudioContext(); } catch (e) { audio.context = null; }
    }
    audio.allowed = true;
    restAudioSoon();
  }

  // A running audio clock renders silence all the time: it rests while no
  // tone sounds, and resumes at the next one.
  function restAudioSoon() {
    clearTimeout(audio.suspendTimer);
    audio.suspendTimer = setTimeout(() => {
      const speaking = window.SuiteSpeech && window.SuiteSpeech.playing;
      if (audio.context && audio.level === 0 && !speaking && audio.context.state === 'running') {
        audio.context.suspend();
        audio.base = null;
      }
    }, SILENCE_SUSPEND_MS);
  }

  function buildGraph() {
    const k = audio.constants;
    const ctx = audio.context;
    const oscillator = new OscillatorNode(ctx, { type: 'square', frequency: 440 });
    const gain = new GainNode(ctx, { gain: 0 });
    // One-pole high-pass y = a (y1 + x - x1); each low-pass y = y1 + b (x - y1).
    const highPass = new IIRFilterNode(ctx, { feedforward: [k.highPassA, -k.highPassA],
                                              feedback: [1, -k.highPassA] });
    const lowPass1 = new IIRFilterNode(ctx, { feedforward: [k.lowPassB], feedback: [1, k.lowPassB - 1] });
    const lowPass2 = new IIRFilterNode(ctx, { feedforward: [k.lowPassB], feedback: [1, k.lowPassB - 1] });
    oscillator.connect(gain).connect(highPass).connect(lowPass1).connect(lowPass2).connect(ctx.destination);
    oscillator.start();
    audio.graph = { oscillator, gain };
  }

  // The program's time of a change (on the performance.now clock: the end of
  // the pause it follows, not the moment the browser woke the program) on the
  // audio clock: a constant lead later, so that tone lengths are the
  // program's. A clock that has just been resumed stands still until it runs;
  // the first change is timed from where it stands, so the first note keeps
  // its length too. Changes at one moment keep their order.
  function audioTime(at_ms) {
    const now = audio.context.currentTime;
    let t = audio.base ? audio.base.audio + (at_ms - audio.base.perf) / 1000 : -1;
    if (t < now + 0.002 || t > now + 0.5) {
      audio.base = { perf: at_ms, audio: now + AUDIO_LEAD_S };
      t = audio.base.audio;
    }
    t = Math.max(t, audio.last + 0.0001);
    audio.last = t;
    return t;
  }

  function tone(hz, at_ms) {
    page.tones.push([hz, at_ms]);
    if (!audio.context || !audio.constants) return;
    clearTimeout(audio.suspendTimer);
    if (hz > 0 && audio.context.state === 'suspended') audio.context.resume();
    if (!audio.graph) buildGraph();
    const t = audioTime(at_ms);
    page.audioTimes.push([hz, t]);
    const g = audio.graph.gain.gain;
    const level = hz > 0 ? audio.constants.amplitude : 0;
    if (hz > 0) audio.graph.oscillator.frequency.setValueAtTime(hz, t);
    g.setValueAtTime(audio.level, t);
    g.linearRampToValueAtTime(level, t + audio.constants.ramp);
    audio.level = level;
    if (hz === 0) restAudioSoon();
  }
  page.tones = [];
  page.audioTimes = [];  // [hz, audio clock time] of each change scheduled

  let soundWaiter = null;
  function askForSound(wakeUp) {
    $('sound-prompt').hidden = false;
    soundWaiter = wakeUp;
  }
  function gestureForSound(event) {
    if (!soundWaiter) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    allowSound();
    $('sound-prompt').hidden = true;
    const wakeUp = soundWaiter;
    soundWaiter = null;
    wakeUp();
  }
  window.addEventListener('keydown', gestureForSound, true);
  window.addEventListener('mousedown', gestureForSound, true);

  // ---- The screen's texts, for a screen reader: each text at its place,
  // over the text drawn before at the same place (the programs draw only a
  // text's glyphs, and change a text by drawing at its place again); a clear
  // empties the screen; a part taken (get) keeps its texts, and put back as
  // a copy brings them where it goes. Read in screen order: rows from the
  // top, each from the left, blanks dropped.
  const screenText = { texts: [], taken: [], timer: 0 };
  const inside = (a, x1, y1, x2, y2) => a.x >= x1 && a.x < x2 && a.y >= y1 && a.y < y2;

  function screenEvent(kind, x1, y1, x2, y2, text) {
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
    t.timer = setTimeout(showScreenText, 150);
  }

  function screenReading() {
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

  function showScreenText() {
    clearTimeout(screenText.timer);
    const text = screenReading();
    const region = $('screen-text');
    if (region.textContent !== text) region.textContent = text;
  }
  page.screenReading = screenReading;

  // ---- The screen.
  let frameShown = false;
  function draw() {
    context.imageSmoothingEnabled = false;
    context.drawImage(frame, 0, 0, canvas.width, canvas.height);
  }

  const suite = {
    sleeping: null,
    problem(text) { showFileMessage(text, true); },
    openFolder(FS, dir) { return folder.copy(FS, dir); },
    openScreen(title) {
      showLoading('');
      document.title = title;
      $('program-name').textContent = title;
    },
    paint(bytes, width, height) {
      frameContext.putImageData(new ImageData(new Uint8ClampedArray(bytes), width, height), 0, 0);
      draw();
      if (!frameShown) {
        frameShown = true;
        requestAnimationFrame(() => {
          if (page.firstFrame_ms === null) page.firstFrame_ms = performance.now();
          registerWorker();
        });
      }
    },
    stageSize() {
      const stage = $('stage');
      const ratio = window.devicePixelRatio || 1;
      return [Math.round(stage.clientWidth * ratio), Math.round(stage.clientHeight * ratio)];
    },
    layout(x, y, w, h, wholeW, wholeH) {
      const ratio = window.devicePixelRatio || 1;
      canvas.width = wholeW;
      canvas.height = wholeH;
      canvas.style.left = x / ratio + 'px';
      canvas.style.top = y / ratio + 'px';
      canvas.style.width = w / ratio + 'px';
      canvas.style.height = h / ratio + 'px';
      draw();
    },
    soundReady() { return audio.allowed && audio.context !== null; },
    askForSound,
    speaker(amplitude, ramp, highPassA, lowPassB) {
      audio.constants = { amplitude, ramp, highPassA, lowPassB };
    },
    sampleRate() { return audio.context ? audio.context.sampleRate : 48000; },
    // Before a note: the graph built and the audio clock asked to run.
    prepareSound() {
      if (!audio.context || !audio.constants) return;
      clearTimeout(audio.suspendTimer);
      if (!audio.graph) buildGraph();
      if (audio.context.state === 'suspended') audio.context.resume();
    },
    tone,
    speak(text, volume) {
      if (!window.SuiteSpeech) return;
      if (text) clearTimeout(audio.suspendTimer);
      window.SuiteSpeech.onQuiet = restAudioSoon;
      window.SuiteSpeech.speak(text, audio.context, volume).then(restAudioSoon);
    },
    toggleFullScreen,
    download(path, name) {
      const FS = page.running.FS;
      saveBytes(FS.readFile(path), name, 'image/png');
      FS.unlink(path);
    },
    keyTaken() { page.keysTaken++; },
    screenEvent,
    waitingForKey(waiting) {
      if (waiting) showScreenText();  // the screen as it waits for a key
      page.waiting = !!waiting;
      if (waiting) page.keyWaits++;
    },
    programEnded(code) { setTimeout(() => programEnded(code), 0); },
  };

  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else $('stage').requestFullscreen().catch(() => {});
  }

  // ---- Files.
  function saveBytes(bytes, name, type) {
    const url = URL.createObjectURL(bytes instanceof Blob ? bytes : new Blob([bytes], { type }));
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(url), 1000);
  }

  function showFileMessage(text, error) {
    const p = $('file-message');
    p.textContent = text;
    p.className = error ? 'error' : '';
  }
  folder.onProblem = (text) => showFileMessage(text, true);

  // The page's copy of the folder, current under the lock.
  function underLock(exclusive, body) {
    return page.files.under(exclusive, body);
  }

  // The list of files as they are now, in every tab.
  async function listFiles() {
    const names = await underLock(false, (copy) => Array.from(copy.files().entries())
      .filter(([name]) => !name.startsWith('.'))
      .map(([name, file]) => [name, file.bytes.length]));
    names.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));
    const body = $('file-list');
    body.textContent = '';
    for (const [name, size] of names) {
      const row = body.insertRow();
      row.insertCell().textContent = name;
      const cell = row.insertCell();
      cell.className = 'size';
      cell.textContent = size;
      const actions = row.insertCell();
      actions.className = 'actions';
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Download';
      button.dataset.file = name;
      button.setAttribute('aria-label', 'Download ' + name);
      button.onclick = () => download(name);
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.textContent = 'Delete';
      remove.dataset.delete = name;
      remove.setAttribute('aria-label', 'Delete ' + name);
      remove.onclick = () => askToDelete(name);
      actions.append(button, remove);
    }
    $('download-all').disabled = names.length === 0;
  }

  // A question in the panel, answered by its two buttons (or Escape).
  let answer = null;
  function ask(text, yes, no) {
    return new Promise((resolve) => {
      if (answer) answer(false);
      $('confirm-text').textContent = text;
      $('confirm-yes').textContent = yes;
      $('confirm-no').textContent = no;
      $('confirm').hidden = false;
      $('confirm-yes').focus();
      answer = (given) => {
        answer = null;
        $('confirm').hidden = true;
        resolve(given);
      };
    });
  }

  async function askToDelete(name) {
    if (!await ask('Delete ' + name + ' from this browser? It cannot be undone (download it ' +
                   'first to keep a copy).', 'Delete ' + name, 'Keep it')) return;
    const gone = await underLock(true, (copy) => {
      const path = FOLDER + '/' + name;
      if (!copy.FS.analyzePath(path).exists) return false;
      copy.FS.unlink(path);
      return true;
    });
    await listFiles();
    showFileMessage(gone ? name + ' deleted.' : name + ' was no longer there.', !gone);
  }

  // Every file in one zip, as they are now.
  async function downloadAll() {
    const files = await underLock(false, (copy) => Array.from(copy.files().entries())
      .filter(([name]) => !name.startsWith('.'))
      .map(([name, file]) => ({ name, bytes: file.bytes })));
    files.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const blob = await window.SuiteZip.zip(files);
    const day = new Date().toISOString().slice(0, 10);
    saveBytes(blob, 'flashcards-files-' + day + '.zip', 'application/zip');
    showFileMessage(files.length + ' files in flashcards-files-' + day + '.zip (' +
                    blob.size.toLocaleString('en') + ' bytes).', false);
  }

  // The browser may clear a site's storage when room runs short unless the
  // site's storage is persistent: asked at the first save, and said.
  const storageState = { asked: false };
  async function showStorage(ask) {
    const p = $('storage');
    if (!folder.kept) {
      p.textContent = '';
      return;
    }
    if (!navigator.storage || !navigator.storage.persisted) {
      p.textContent = 'This browser does not say whether it keeps these files: download copies of your work.';
      return;
    }
    let kept = await navigator.storage.persisted();
    if (!kept && ask && navigator.storage.persist) kept = await navigator.storage.persist();
    p.textContent = kept
      ? 'This browser keeps these files until you clear the site\'s data.'
      : 'This browser may clear these files when it runs short of room (it did not grant lasting ' +
        'storage): download copies of your work now and then.';
    p.className = kept ? '' : 'warning-text';
  }
  folder.onSave = (copy) => {
    if (copy === page.files || storageState.asked) return;
    storageState.asked = true;
    showStorage(true).catch(() => {});
  };

  // The file as it is now, not as this tab last saw it.
  async function download(name) {
    const bytes = await underLock(false, (copy) => {
      const path = FOLDER + '/' + name;
      return copy.FS.analyzePath(path).exists ? copy.FS.readFile(path) : null;
    });
    if (bytes) saveBytes(bytes, name, 'application/octet-stream');
    else showFileMessage(name + ' is no longer there (another tab removed it).', true);
    listFiles();
  }

  // The folder, filled with the starter data on the first visit (the files
  // beside the page in starter/, which a later visit never needs).
  async function openFolder() {
    page.files = folder.copy(folder.plainFS(), FOLDER);
    await folder.open();
    await underLock(true, async (copy) => {
      if (copy.FS.analyzePath(SEEDED).exists) return;
      const names = await (await fetchOk('starter/index.json')).json();
      const files = await Promise.all(names.map(async (name) =>
        [name, new Uint8Array(await (await fetchOk('starter/' + name)).arrayBuffer())]));
      for (const [name, bytes] of files) {
        if (!copy.FS.analyzePath(FOLDER + '/' + name).exists) copy.FS.writeFile(FOLDER + '/' + name, bytes);
      }
      copy.FS.writeFile(SEEDED, '');
    });
  }

  async function fetchOk(url) {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    return response;
  }

  // The data tool, loaded at the first upload that it is to check.
  async function dataTool() {
    if (page.tool) return page.tool;
    const create = await loadScript('cardtool');
    const lines = [];
    const tool = await create({
      print: (line) => lines.push(line),
      printErr: (line) => lines.push(line),
      locateFile: (file) => file,
    });
    tool.output = lines;
    tool.FS.mkdir('/check');
    page.tool = tool;
    return tool;
  }

  // The largest file the programs make is a character file of 9,999
  // characters (2.1 MB): anything much larger is refused unread.
  const UPLOAD_LIMIT = 4 * 1024 * 1024;
  const FINDINGS_SHOWN = 8;  // the first findings of a damaged file; the rest counted

  function findingsReport(name, lines) {
    let text = name + ' is damaged and was not added:\n' + lines.slice(0, FINDINGS_SHOWN).join('\n');
    if (lines.length > FINDINGS_SHOWN) {
      const more = lines.length - FINDINGS_SHOWN;
      text += '\n… and ' + more.toLocaleString('en') + ' more finding' + (more === 1 ? '' : 's') +
          ' (cardtool check ' + name + ' on the desktop lists them all).';
    }
    return text;
  }

  // An upload is checked by the data tool first; only a sound file goes in,
  // and only that file changes: the folder is read afresh under the lock.
  // A browser names a second download of SHORT.FRM "SHORT (1).FRM" (or
  // "SHORT(1).FRM"): the suite's name is SHORT.FRM, in capitals, as the
  // programs write their files. ("-1" stays: a lesson's name may end so.)
  function suiteName(uploaded) {
    const name = uploaded.replace(/[\\/]/g, '').trim();
    const dot = name.lastIndexOf('.');
    let base = dot > 0 ? name.slice(0, dot) : name;
    const extension = dot > 0 ? name.slice(dot) : '';
    base = base.replace(/\s*\(\d+\)$/, '');
    return (base + extension).toUpperCase();
  }

  async function upload(files) {
    const checked = [];
    const messages = [];
    let damaged = false;
    for (const file of files) {
      const name = suiteName(file.name);
      if (file.size > UPLOAD_LIMIT) {
        damaged = true;
        messages.push(name + ' was not added: ' + file.size.toLocaleString('en') +
                      ' bytes is larger than any file of the programs (at most ' +
                      (UPLOAD_LIMIT / 1024 / 1024) + ' MB are taken).');
        continue;
      }
      showFileMessage('Checking ' + name + '…', false);
      const tool = await dataTool();
      const bytes = new Uint8Array(await file.arrayBuffer());
      const path = '/check/' + name;
      tool.FS.writeFile(path, bytes);
      tool.output.length = 0;
      const code = tool.callMain(['check', path]);
      const findings = tool.output.map((l) => l.replace(path + ': ', ''));
      tool.output.length = 0;
      tool.FS.unlink(path);
      if (code !== 0) {
        damaged = true;
        messages.push(findingsReport(name, findings));
        continue;
      }
      checked.push({ name, bytes });
    }
    // Files that would replace others: asked first, by the suite's names.
    if (checked.length) {
      const present = await underLock(false, (copy) => copy.FS.readdir(FOLDER));
      const replaced = checked.filter(({ name }) =>
        present.some((n) => n.toUpperCase() === name.toUpperCase()));
      if (replaced.length && !await ask('Replace ' + replaced.map((f) => f.name).join(', ') +
          ' in this browser with the uploaded file' + (replaced.length > 1 ? 's' : '') + '?',
          'Replace', 'Keep the old')) {
        for (const f of replaced) messages.push(f.name + ' kept as it was; the upload was not added.');
        checked.splice(0, checked.length, ...checked.filter((f) => !replaced.includes(f)));
      }
    }
    if (checked.length) {
      await underLock(true, (copy) => {
        for (const { name, bytes } of checked) {
          // The files come from a world where letter case does not count: an
          // upload replaces the file of the same name in any case.
          const same = copy.FS.readdir(FOLDER).find((n) => n.toUpperCase() === name.toUpperCase());
          const target = FOLDER + '/' + (same || name);
          copy.FS.writeFile(target, bytes);
          messages.push((same ? same + ' replaced' : name + ' added') + ' (' + bytes.length + ' bytes).');
        }
      });
    }
    await listFiles();
    showFileMessage(messages.join('\n'), damaged);
  }
  folder.onChange = () => { if (page.state === 'start') listFiles(); };

  // ---- Speech (the choice "speak"): its script (speech.js) and the voice
  // load only once it is ticked.
  function speechChosen() {
    const box = $('choice-speak');
    return (box && box.checked) || params.has('speak');
  }
  let speechScript = null;
  function loadSpeech() {
    if (!speechScript) {
      speechScript = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'speech.js';
        script.onload = () => resolve(window.SuiteSpeech);
        script.onerror = () => { speechScript = null; reject(new Error('cannot load speech.js')); };
        document.head.appendChild(script);
      }).then((speech) => speech.load().then(() => speech));
    }
    return speechScript;
  }
  function speechTicked(on, help) {
    help.dataset.text = help.dataset.text || help.textContent;
    if (!on && !params.has('speak')) {
      help.textContent = help.dataset.text;
      return;
    }
    help.textContent = 'Loading the voice (18 MB, once; kept for offline use) …';
    loadSpeech().then(() => { help.textContent = 'The voice is ready.'; },
                      () => { help.textContent = 'The voice could not be loaded.'; });
  }

  // ---- Running a program.
  const factories = {};
  function loadScript(file) {
    if (factories[file]) return Promise.resolve(factories[file]);
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = file + '.js';
      script.onload = () => resolve((factories[file] = window['create_' + file]));
      script.onerror = () => reject(new Error('cannot load ' + file + '.js'));
      document.head.appendChild(script);
    });
  }

  // A module's WebAssembly, fetched with its progress shown (the length is
  // known when the server sends it uncompressed).
  async function fetchWithProgress(url, shown) {
    const response = await fetchOk(url);
    const total = response.headers.get('Content-Encoding') ? sizes[url] || 0
        : +(response.headers.get('Content-Length') || 0) || sizes[url] || 0;
    if (!response.body || !response.body.getReader) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const chunks = [];
    let got = 0;
    for (;;) {
      const { done, value } = await reader.read();
      if (done) break;
      chunks.push(value);
      got += value.length;
      shown(got, total);
    }
    const bytes = new Uint8Array(got);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  const kilobytes = (n) => Math.round(n / 1024).toLocaleString('en') + ' KB';
  function showLoading(text) {
    const p = $('program-loading');
    p.textContent = text;
    p.hidden = !text;
  }

  let consoleLines = [];
  async function start(program, byUser = true) {
    if (byUser) allowSound();  // the click or key that starts a program lets the page sound
    if (page.state === 'loading') {
      // Taken now, started once the page is ready.
      page.queued = { program, byUser };
      showStatus(program.name + ' starts as soon as the page has loaded…');
      return;
    }
    if (page.state === 'broken') {
      showStatus(page.brokenText, true);
      return;
    }
    if (page.state !== 'start') return;
    page.state = 'running';
    page.keyWaits = 0;
    page.keysTaken = 0;
    page.tones = [];
    page.audioTimes = [];
    screenText.texts = [];
    screenText.taken = [];
    screenText.takenSize = null;
    $('screen-text').textContent = '';
    consoleLines = [];
    frameShown = false;
    $('ended').textContent = '';
    $('start').hidden = true;
    $('program').hidden = false;
    $('program-name').textContent = program.name;
    showLoading('Loading ' + program.name + '…');
    const args = choiceArguments(program);
    if (params.has('trace')) args.push('--trace', '/trace.jsonl');
    if (params.has('seed')) args.push('--seed', params.get('seed'));
    if (speechChosen() && program.speaks) {
      await loadSpeech().catch(() => null);  // the first word comes at once
      if (!args.includes('--speak')) args.push('--speak');  // ?speak (tests)
    }
    try {
      const [create, wasmBinary] = await Promise.all([
        loadScript(program.file),
        fetchWithProgress(program.file + '.wasm', (got, total) => showLoading(
          'Loading ' + program.name + '… ' + kilobytes(got) + (total ? ' of ' + kilobytes(total) : ''))),
      ]);
      showLoading('Starting ' + program.name + '…');
      page.running = await create({
        arguments: args,
        suite,
        wasmBinary,
        print: (line) => consoleLines.push(line),
        printErr: (line) => console.warn(line),
        locateFile: (file) => file,
      });
      page.running.programName = program.name;
    } catch (error) {
      page.running = { programName: program.name };
      consoleLines.push(program.name + ' could not be loaded: ' + error.message);
      programEnded(-1);
    }
  }

  async function programEnded(code) {
    if (document.fullscreenElement) document.exitFullscreen();
    const name = page.running ? page.running.programName : '';
    page.last = page.running;
    page.running = null;
    page.waiting = false;
    showLoading('');
    disarmLeave();
    $('program').hidden = true;
    $('start').hidden = false;
    document.title = 'TIBREN, MELDOR, FENDU: Chinese flash cards';
    // A reload now shows the start screen, not the program of the link.
    if (params.has('run')) {
      params.delete('run');
      const search = params.toString();
      history.replaceState(null, '', location.pathname + (search ? '?' + search : '') + location.hash);
    }
    const ended = $('ended');
    if (code === 0) {
      ended.textContent = name + ' ended.';
      ended.className = '';
    } else if (code === -1) {
      ended.textContent = consoleLines.join('\n');
      ended.className = 'error';
    } else {
      ended.textContent = name + ' ended with exit code ' + code +
          (consoleLines.length ? ':\n' + consoleLines.join('\n') : '.');
      ended.className = 'error';
    }
    try {
      await listFiles();  // what the program saved
    } finally {
      page.state = 'start';
    }
  }

  function showStatus(text, error) {
    const p = $('status');
    p.textContent = text;
    p.className = error ? 'error' : '';
  }

  // ---- On-screen keys, for a phone or a tablet without a keyboard: each
  // tap is a key event like a real key's, on the same path to the program.
  const KEY_ROWS = [
    ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'Backspace'],
    ['q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', 'Escape'],
    ['a', 's', 'd', 'f', 'g', 'h', 'j', 'k', 'l', 'Enter'],
    ['Shift', 'z', 'x', 'c', 'v', 'b', 'n', 'm', '-', '.', 'ArrowUp'],
    ['Tab', ',', "'", ' ', '/', 'ArrowLeft', 'ArrowDown', 'ArrowRight'],
  ];
  const KEY_NAMES = {
    Backspace: ['⌫', 'Backspace', 8], Escape: ['Esc', 'Escape', 27], Enter: ['Enter', 'Enter', 13],
    Shift: ['⇧', 'Shift', 16], Tab: ['Tab', 'Tab', 9], ' ': ['Space', 'Space', 32],
    ArrowUp: ['↑', 'Cursor up', 38], ArrowDown: ['↓', 'Cursor down', 40],
    ArrowLeft: ['←', 'Cursor left', 37], ArrowRight: ['→', 'Cursor right', 39],
    '-': ['-', 'Minus', 189, 'Minus'], '.': ['.', 'Full stop', 190, 'Period'],
    ',': [',', 'Comma', 188, 'Comma'], "'": ["'", 'Apostrophe', 222, 'Quote'],
    '/': ['/', 'Slash', 191, 'Slash'],
  };
  const keyboard = { shift: false, caps: false, shown: false };

  function keyCode(key) {
    if (/^[a-z]$/.test(key)) return 'Key' + key.toUpperCase();
    if (/^[0-9]$/.test(key)) return 'Digit' + key;
    if (key === ' ') return 'Space';
    const named = KEY_NAMES[key];
    return named && named[3] ? named[3] : key;
  }

  // The event a keyboard sends for this key: keydown and keyup on the
  // document, where the program's handler listens.
  function sendKey(key) {
    const letter = /^[a-z]$/.test(key);
    const upper = letter && (keyboard.shift !== keyboard.caps);
    const init = { key: upper ? key.toUpperCase() : key, code: keyCode(key), shiftKey: upper,
                   bubbles: true, cancelable: true };
    const named = KEY_NAMES[key];
    init.keyCode = named ? named[2] : key.toUpperCase().charCodeAt(0);
    document.dispatchEvent(new KeyboardEvent('keydown', init));
    document.dispatchEvent(new KeyboardEvent('keyup', init));
    if (letter && keyboard.shift) setShift(false);
  }

  function setShift(on) {
    keyboard.shift = on;
    const upper = keyboard.shift !== keyboard.caps;
    for (const button of document.querySelectorAll('#keys button[data-letter]'))
      button.textContent = upper ? button.dataset.letter.toUpperCase() : button.dataset.letter;
    const shift = $('key-Shift');
    shift.setAttribute('aria-pressed', String(keyboard.shift || keyboard.caps));
    shift.classList.toggle('caps', keyboard.caps);
  }

  function buildKeyboard() {
    const keys = $('keys');
    for (const row of KEY_ROWS) {
      const line = document.createElement('div');
      line.className = 'key-row';
      for (const key of row) {
        const button = document.createElement('button');
        button.type = 'button';
        const named = KEY_NAMES[key];
        button.id = 'key-' + (named ? named[1].replace(/ /g, '') : key);
        if (named) {
          button.textContent = named[0];
          button.setAttribute('aria-label', named[1]);
          button.className = 'key-' + named[1].replace(/ /g, '').toLowerCase();
        } else {
          button.textContent = key;
          if (/^[a-z]$/.test(key)) button.dataset.letter = key;
        }
        button.dataset.key = key;
        line.appendChild(button);
      }
      keys.appendChild(line);
    }
    let lastShift = 0;
    keys.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-key]');
      if (!button) return;
      allowSound();  // a tap lets the page sound, as a key does
      // A tap or a click leaves no focus behind, so that a real keyboard's
      // keys go on to the program; a key chosen by Tab keeps its focus.
      if (event.detail > 0) button.blur();
      const key = button.dataset.key;
      if (key === 'Shift') {
        // Once: the next letter in capitals; twice quickly: all of them.
        const now = performance.now();
        if (keyboard.caps) { keyboard.caps = false; setShift(false); }
        else if (keyboard.shift && now - lastShift < 400) { keyboard.caps = true; setShift(false); }
        else setShift(!keyboard.shift);
        lastShift = now;
        return;
      }
      sendKey(key);
    });
    // The page's buttons by keyboard while a program runs: Shift+Tab moves
    // from the program to them (the first is "← Start page"); on a button,
    // Tab, Enter and Space are the page's (Enter on an on-screen key works
    // that key), and Esc goes back to the program.
    window.addEventListener('keydown', (event) => {
      if (!event.isTrusted || page.state !== 'running') return;
      const focused = document.activeElement;
      const onButton = focused && focused.tagName === 'BUTTON' && $('program').contains(focused);
      if (onButton) {
        if (event.key === 'Tab' || event.key === 'Enter' || event.key === ' ') {
          event.stopPropagation();
        } else if (event.key === 'Escape') {
          focused.blur();
          event.stopPropagation();
          event.preventDefault();
        }
      } else if (event.key === 'Tab' && event.shiftKey && !event.ctrlKey && !event.altKey) {
        event.stopPropagation();
        event.preventDefault();
        $('leave').focus();
      }
    }, true);
    $('show-keys').onclick = () => {
      showKeyboard(!keyboard.shown);
      try { localStorage.setItem('suite-keys', keyboard.shown ? 'shown' : 'hidden'); } catch (e) { /* none kept */ }
    };
    let remembered = null;
    try { remembered = localStorage.getItem('suite-keys'); } catch (e) { /* none kept */ }
    const touchOnly = matchMedia('(hover: none) and (pointer: coarse)').matches;
    showKeyboard(remembered ? remembered === 'shown' : touchOnly || params.has('keys'));
  }

  function showKeyboard(shown) {
    keyboard.shown = shown;
    $('keys').hidden = !shown;
    document.body.classList.toggle('with-keys', shown);
    $('show-keys').setAttribute('aria-pressed', String(shown));
    if (page.running && page.running._webRelayout) page.running._webRelayout();
  }

  // The way back to the start screen: a second press within a few seconds
  // ends the program (what it has not saved is lost, as on closing its window).
  let leaveArmed = 0;
  function leaveProgram() {
    const button = $('leave');
    if (!page.running || !page.running._webLeave) return;
    if (!leaveArmed) {
      button.textContent = 'Really leave? Unsaved work is lost';
      button.classList.add('armed');
      leaveArmed = setTimeout(disarmLeave, 4000);
      return;
    }
    disarmLeave();
    page.running._webLeave();
  }
  function disarmLeave() {
    clearTimeout(leaveArmed);
    leaveArmed = 0;
    $('leave').textContent = '← Start page';
    $('leave').classList.remove('armed');
  }

  // ---- The choices (CHOICES above).
  function choiceKey(choice) { return 'suite-choice-' + choice.id; }
  function choiceOn(choice) {
    try { return localStorage.getItem(choiceKey(choice)) === 'on'; } catch (e) { return false; }
  }
  function choiceArguments(program) {
    const args = [];
    for (const choice of CHOICES) {
      const box = $('choice-' + choice.id);
      if (box && box.checked && choice.programs.includes(program.name)) args.push(...choice.args);
    }
    return args;
  }
  function buildChoices() {
    const area = $('choices');
    for (const choice of CHOICES) {
      const label = document.createElement('label');
      const box = document.createElement('input');
      box.type = 'checkbox';
      box.id = 'choice-' + choice.id;
      box.checked = choiceOn(choice);
      const help = document.createElement('small');
      help.id = 'choice-' + choice.id + '-help';
      help.textContent = choice.help || '';
      box.onchange = () => {
        try { localStorage.setItem(choiceKey(choice), box.checked ? 'on' : 'off'); } catch (e) { /* not kept */ }
        if (choice.ticked) choice.ticked(box.checked, help);
      };
      label.append(box, ' ' + choice.label + ' (' + choice.programs.join(', ') + ')');
      area.appendChild(label);
      if (choice.help || choice.ticked) area.appendChild(help);
      if (choice.ticked) choice.ticked(box.checked, help);
    }
    area.hidden = CHOICES.length === 0;
  }

  // ---- The start screen.
  function buildStart() {
    const list = $('programs');
    PROGRAMS.forEach((program, i) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'run-' + program.file;
      const b = document.createElement('b');
      b.textContent = (i + 1) + '  ' + program.name;
      button.append(b, ' ' + program.line);
      button.onclick = () => start(program);
      list.appendChild(button);
    });
    document.addEventListener('keydown', (event) => {
      if (page.state === 'running' || event.ctrlKey || event.altKey || event.metaKey) return;
      if (event.target instanceof HTMLInputElement) return;
      const program = PROGRAMS.find((p) => p.keys.includes(event.key.toLowerCase()));
      if (program) {
        event.preventDefault();
        start(program);
      }
    });
    $('upload').addEventListener('change', (event) => {
      const files = Array.from(event.target.files);
      event.target.value = '';
      upload(files).catch((e) => showFileMessage('The upload failed: ' + e, true));
    });
    $('full-screen').onclick = toggleFullScreen;
    buildChoices();
    // The help is open on a first visit.
    try {
      if (!localStorage.getItem('suite-visited')) $('help').open = true;
      localStorage.setItem('suite-visited', '1');
    } catch (e) { $('help').open = true; }
    $('leave').onclick = leaveProgram;
    $('upload-button').onclick = () => $('upload').click();
    $('download-all').onclick = () => downloadAll().catch((e) =>
      showFileMessage('The zip could not be made: ' + e.message, true));
    $('confirm-yes').onclick = () => answer && answer(true);
    $('confirm-no').onclick = () => answer && answer(false);
    $('confirm').addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && answer) answer(false);
    });
    buildKeyboard();
    $('picture').onclick = () => page.running && page.running._webScreenshot();
  }

  const FILE_TEXT = 'This page was opened as a file, and browsers let a page opened so load ' +
      'nothing beside it. Serve the folder instead: in the folder that holds index.html run\n' +
      '    python3 -m http.server 8000\nand open http://localhost:8000/ (or ./dev run web in ' +
      'the source tree).';
  const NOT_KEPT_TEXT = 'This browser does not let the page keep files (IndexedDB is not ' +
      'available: a private window, or site data blocked). The programs run, but what they ' +
      'save lives only in this tab and is gone when it closes: download what you want to keep.';

  // Offline after the first visit: the service worker keeps the site. It is
  // registered once the page has shown what was asked of it (a program's
  // first frame, or a few seconds on the start screen), so that its copying
  // of the whole site does not slow the first program down on a slow line.
  let workerAsked = false;
  function registerWorker() {
    if (workerAsked || !('serviceWorker' in navigator) || params.has('noworker')) return;
    workerAsked = true;
    navigator.serviceWorker.register('sw.js').catch((e) => console.warn('no service worker: ' + e));
  }
  page.registerWorker = registerWorker;

  // The sizes of the site's files (site.json), for the loading's progress.
  const sizes = {};
  fetch('site.json').then((r) => (r.ok ? r.json() : null)).then((site) => {
    if (site) for (const [name, size] of Object.entries(site.files)) sizes[name] = size[0];
  }).catch(() => {});

  async function main() {
    buildStart();
    if (location.protocol === 'file:') {
      page.state = 'broken';
      page.brokenText = FILE_TEXT;
      showStatus(FILE_TEXT, true);
      return;
    }
    showStatus('Loading…');
    await openFolder();
    if (!folder.kept) {
      document.body.classList.add('not-kept');
      $('not-kept').textContent = NOT_KEPT_TEXT;
      $('not-kept').hidden = false;
    }
    await listFiles();
    showStorage(false).catch(() => {});
    setTimeout(registerWorker, 5000);
    page.state = 'start';
    showStatus('');
    // A link may name the program to start (?run=tibren): then no click or
    // key came first, and the first tone waits for one.
    const named = PROGRAMS.find((p) => p.file === params.get('run'));
    const queued = page.queued || (named && { program: named, byUser: false });
    page.queued = null;
    if (queued) start(queued.program, queued.byUser);
  }
  main().catch((e) => {
    page.state = 'broken';
    page.brokenText = 'The page could not start: ' + e.message;
    showStatus(page.brokenText, true);
  });
})();
