// The page around the three programs: the start screen, the file panel (over
// the data tool's module), and the services a running program's backend asks
// for through Module.suite (screen, sound, full screen, downloads).
'use strict';
(function () {
  const PROGRAMS = [
    { name: 'TIBREN', file: 'tibren', keys: ['1', 't'],
      line: 'the flash-card trainer: study a lesson screen by screen or test yourself on it' },
    { name: 'MELDOR', file: 'meldor', keys: ['2', 'm'],
      line: 'the lesson editor: make and change the screens of a lesson file' },
    { name: 'FENDU', file: 'fendu', keys: ['3', 'f'],
      line: 'the character editor: draw characters into SHORT.FRM and LONG.FRM' },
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
                  suspendTimer: 0, constants: null };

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
      if (audio.context && audio.level === 0 && audio.context.state === 'running') {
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

  // The program's time of a change (performance.now) on the audio clock: a
  // constant lead later, so that tone lengths are the program's.
  function audioTime(at_ms) {
    const now = audio.context.currentTime;
    let t = audio.base ? audio.base.audio + (at_ms - audio.base.perf) / 1000 : -1;
    if (t < now + 0.002 || t > now + 0.5) {
      audio.base = { perf: at_ms, audio: now + AUDIO_LEAD_S };
      t = audio.base.audio;
    }
    return t;
  }

  function tone(hz, at_ms) {
    page.tones.push([hz, at_ms]);
    if (!audio.context || !audio.constants) return;
    clearTimeout(audio.suspendTimer);
    if (hz > 0 && audio.context.state === 'suspended') audio.context.resume();
    if (!audio.graph) buildGraph();
    const t = audioTime(at_ms);
    const g = audio.graph.gain.gain;
    const level = hz > 0 ? audio.constants.amplitude : 0;
    if (hz > 0) audio.graph.oscillator.frequency.setValueAtTime(hz, t);
    g.setValueAtTime(audio.level, t);
    g.linearRampToValueAtTime(level, t + audio.constants.ramp);
    audio.level = level;
    if (hz === 0) restAudioSoon();
  }
  page.tones = [];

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
    tone,
    toggleFullScreen,
    download(path, name) {
      const FS = page.running.FS;
      saveBytes(FS.readFile(path), name, 'image/png');
      FS.unlink(path);
    },
    keyTaken() { page.keysTaken++; },
    waitingForKey(waiting) {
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
    const url = URL.createObjectURL(new Blob([bytes], { type }));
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

  // The tool's copy of the folder, current under the lock.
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
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = 'Download';
      button.dataset.file = name;
      button.onclick = () => download(name);
      row.insertCell().appendChild(button);
    }
  }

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

  async function openTool() {
    const lines = [];
    const tool = await window.create_cardtool({
      print: (line) => lines.push(line),
      printErr: (line) => lines.push(line),
      locateFile: (file) => file,
    });
    tool.output = lines;
    tool.FS.mkdir(FOLDER);
    page.tool = tool;
    page.files = folder.copy(tool.FS, FOLDER);
    await folder.open();
    await underLock(true, (copy) => {
      if (copy.FS.analyzePath(SEEDED).exists) return;
      for (const name of copy.FS.readdir('/starter')) {
        if (name === '.' || name === '..') continue;
        if (!copy.FS.analyzePath(FOLDER + '/' + name).exists)
          copy.FS.writeFile(FOLDER + '/' + name, copy.FS.readFile('/starter/' + name));
      }
      copy.FS.writeFile(SEEDED, '');
    });
  }

  // An upload is checked by the data tool first; only a sound file goes in,
  // and only that file changes: the folder is read afresh under the lock.
  async function upload(files) {
    const checked = [];
    const messages = [];
    let damaged = false;
    const FS = page.tool.FS;
    for (const file of files) {
      const name = file.name.replace(/[\\/]/g, '');
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (!FS.analyzePath('/check').exists) FS.mkdir('/check');
      const path = '/check/' + name;
      FS.writeFile(path, bytes);
      page.tool.output.length = 0;
      const code = page.tool.callMain(['check', path]);
      const findings = page.tool.output.map((l) => l.replace(path + ': ', '')).join('\n');
      FS.unlink(path);
      if (code !== 0) {
        damaged = true;
        messages.push(name + ' is damaged and was not added:\n' + findings);
        continue;
      }
      checked.push({ name, bytes });
    }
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
    await listFiles();
    showFileMessage(messages.join('\n'), damaged);
  }
  folder.onChange = () => { if (page.state === 'start') listFiles(); };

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

  let consoleLines = [];
  async function start(program, byUser = true) {
    if (page.state !== 'start') return;
    if (byUser) allowSound();  // the click or key that starts a program lets the page sound
    page.state = 'running';
    page.keyWaits = 0;
    page.keysTaken = 0;
    page.tones = [];
    consoleLines = [];
    frameShown = false;
    $('ended').textContent = '';
    $('start').hidden = true;
    $('program').hidden = false;
    const args = [];
    if (params.has('trace')) args.push('--trace', '/trace.jsonl');
    if (params.has('seed')) args.push('--seed', params.get('seed'));
    const create = await loadScript(program.file);
    page.running = await create({
      arguments: args,
      suite,
      print: (line) => consoleLines.push(line),
      printErr: (line) => console.warn(line),
      locateFile: (file) => file,
    });
    page.running.programName = program.name;
  }

  async function programEnded(code) {
    if (document.fullscreenElement) document.exitFullscreen();
    const name = page.running ? page.running.programName : '';
    page.last = page.running;
    page.running = null;
    page.waiting = false;
    $('program').hidden = true;
    $('start').hidden = false;
    document.title = 'TIBREN, MELDOR, FENDU: Chinese flash cards';
    const ended = $('ended');
    if (code === 0) {
      ended.textContent = name + ' ended.';
      ended.className = '';
    } else {
      ended.textContent = name + ' ended with exit code ' + code +
          (consoleLines.length ? ':\n' + consoleLines.join('\n') : '.');
      ended.className = 'error';
    }
    page.state = 'start';
    await listFiles();  // what the program saved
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
      if (page.state !== 'start' || event.ctrlKey || event.altKey || event.metaKey) return;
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
    $('picture').onclick = () => page.running && page.running._webScreenshot();
  }

  async function main() {
    buildStart();
    await loadScript('cardtool');
    await openTool();
    await listFiles();
    page.state = 'start';
    // A link may name the program to start (?run=tibren): then no click or
    // key came first, and the first tone waits for one.
    const named = PROGRAMS.find((p) => p.file === params.get('run'));
    if (named) start(named, false);
  }
  main().catch((e) => showFileMessage('The page could not start: ' + e, true));
})();
