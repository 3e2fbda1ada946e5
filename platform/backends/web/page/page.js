// The page around the three programs: the start screen and the services a
// running program's backend asks for through Module.suite (screen, sound,
// full screen, downloads). Its parts, each a script loaded before this one:
//   folder.js   the folder of the site, shared by every tab (SuiteFolder)
//   disk.js     the folder on this computer, where one was chosen (SuiteDisk)
//   zip.js      the zip writer of "Download all" (SuiteZip)
//   load.js     scripts and WebAssembly, with the loading's progress (SuiteLoad)
//   sound.js    the speaker and the prompt for sound (SuiteSound)
//   screen_text.js  the screen's texts for a screen reader (SuiteScreenText)
//   files.js    the file panel and the starter data (SuiteFiles)
//   keys.js     the on-screen keys (SuiteKeys)
//   choices.js  the start screen's choices and the voice (SuiteChoices)
//   course.js   the ready course's entry and its folder (SuiteCourse)
//   notice.js   a message where the user is (SuiteNotice)
//   update.js   a new version of the site, taken only when chosen (SuiteUpdate)
//   lookup.js   the lookup box: words looked up, a word list, lessons (SuiteLookup)
// speech.js (SuiteSpeech) loads only once speech is chosen.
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
  const LEAVE_ARMED_MS = 4000;  // a second press of "← Start page" within this ends the program
  const WORKER_AFTER_MS = 5000; // the service worker on the start screen after this
  const folder = window.SuiteFolder;
  const load = window.SuiteLoad;
  const sound = window.SuiteSound;
  const screenText = window.SuiteScreenText;
  const files = window.SuiteFiles;
  const keys = window.SuiteKeys;
  const choices = window.SuiteChoices;
  const course = window.SuiteCourse;
  const update = window.SuiteUpdate;
  const params = new URLSearchParams(location.search);
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d');
  const frame = document.createElement('canvas');  // the 320 x 200 screen itself
  frame.width = 320;
  frame.height = 200;
  const frameContext = frame.getContext('2d');

  // What the page's tests read (window.suitePage).
  const page = window.suitePage = {
    running: null,    // the running program's module
    last: null,       // the last program's module (its trace stays readable)
    state: 'loading', // loading, start, running (or broken)
    keyWaits: 0,      // how many times a program waited for a key
    keysTaken: 0,     // how many keys (bytes) the program took
    waiting: false,   // a program waits for a key now
    firstFrame_ms: null,
    get files() { return files.copy; },   // the page's copy of the folder
    get tool() { return files.tool; },    // the data tool's module, once an upload was checked
    get tones() { return sound.tones; },  // [hz, ms] of each change of the speaker
    get audioTimes() { return sound.audioTimes; },  // [hz, audio clock time] scheduled
    screenReading: screenText.reading,
  };

  // ---- The screen.
  let frameShown = false;
  function draw() {
    context.imageSmoothingEnabled = false;
    context.drawImage(frame, 0, 0, canvas.width, canvas.height);
  }

  // ---- The pointer: a mouse, a finger or a pen pressed on the picture, its
  // moves and its release, in the stage's device pixels as the program lays
  // the picture out (stageSize). The press is held to the canvas (pointer
  // capture), so a stroke may run off the picture; one pointer at a time.
  const POINTER_DOWN = 0, POINTER_MOVE = 1, POINTER_UP = 2;
  let pointerId = null;
  function sendPointer(action, event) {
    if (!page.running || !page.running._webPointer) return;
    const stage = $('stage').getBoundingClientRect();
    const ratio = window.devicePixelRatio || 1;
    page.running._webPointer(action, (event.clientX - stage.left) * ratio,
                             (event.clientY - stage.top) * ratio);
  }
  canvas.addEventListener('pointerdown', (event) => {
    if (pointerId !== null || event.button > 0) return;
    pointerId = event.pointerId;
    canvas.setPointerCapture(pointerId);
    event.preventDefault();
    sendPointer(POINTER_DOWN, event);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (event.pointerId !== pointerId) return;
    // Every point the device gave since the last frame, not only the last.
    const points = event.getCoalescedEvents ? event.getCoalescedEvents() : [];
    for (const point of points.length ? points : [event]) sendPointer(POINTER_MOVE, point);
  });
  const pointerEnds = (event) => {
    if (event.pointerId !== pointerId) return;
    pointerId = null;
    sendPointer(POINTER_UP, event);
  };
  canvas.addEventListener('pointerup', pointerEnds);
  canvas.addEventListener('pointercancel', pointerEnds);

  const suite = {
    sleeping: null,
    problem(text) { files.showMessage(text, true); },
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
    soundReady: sound.ready,
    askForSound: sound.askFor,
    speaker: sound.speaker,
    sampleRate: sound.sampleRate,
    prepareSound: sound.prepare,
    tone: sound.tone,
    speak: sound.speak,
    toggleFullScreen,
    download(path, name) {
      const FS = page.running.FS;
      files.saveBytes(FS.readFile(path), name, 'image/png');
      FS.unlink(path);
    },
    keyTaken() { page.keysTaken++; },
    screenEvent: screenText.event,
    waitingForKey(waiting) {
      if (waiting) screenText.show();  // the screen as it waits for a key
      page.waiting = !!waiting;
      if (waiting) page.keyWaits++;
    },
    programEnded(code) { setTimeout(() => programEnded(code), 0); },
  };

  // With the on-screen keys shown, full screen takes them (and the way back)
  // with the screen: the screen alone would leave a phone without keys.
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else $(keys.shown() ? 'program' : 'stage').requestFullscreen().catch(() => {});
  }

  folder.onChange = () => { if (page.state === 'start') files.list(); };

  // ---- Running a program.
  const kilobytes = (n) => Math.round(n / 1024).toLocaleString('en') + ' KB';
  function showLoading(text) {
    const p = $('program-loading');
    p.textContent = text;
    p.hidden = !text;
  }

  let consoleLines = [];
  let returnFocus = null;  // what had the focus when the program started

  // What the last program left behind, cleared for the next one: its
  // counts, its tones, its screen's texts, its lines and its end.
  function resetForProgram() {
    page.keyWaits = 0;
    page.keysTaken = 0;
    sound.reset();
    screenText.reset();
    consoleLines = [];
    frameShown = false;
    $('ended').textContent = '';
  }

  // The program's command line: an entry's own options (the ready course's),
  // the ticked choices, and what the page's address asks for (?trace, ?seed,
  // ?speak).
  async function programArguments(program) {
    const own = program.args || [];
    const args = own.concat(choices.argumentsFor(program).filter((a) => !own.includes(a)));
    if (params.has('trace')) args.push('--trace', '/trace.jsonl');
    if (params.has('seed')) args.push('--seed', params.get('seed'));
    if (choices.speechChosen() && program.speaks && !args.includes('--speak'))
      args.push('--speak');  // ?speak (tests)
    return args;
  }

  async function start(program, byUser = true) {
    if (byUser) sound.allow();  // the click or key that starts a program lets the page sound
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
    // (The ready course's entry works in a folder of the page's own, in this browser.)
    if (!folder.ready() && !program.ownFolder) {
      showStatus('The files are in the folder ' + folder.place().name + ', which the browser ' +
                 'asks again to allow: "Allow access" below (or keep the files in this browser).', true);
      return;
    }
    if (update.outdated) {
      // This page's build is gone from the site: its programs would come from the new one.
      showStatus(update.READY, true);
      update.check();
      return;
    }
    page.state = 'running';
    resetForProgram();
    // Where the user was (a program's button, a choice), to go back to at the end.
    returnFocus = document.activeElement;
    $('start').hidden = true;
    $('program').hidden = false;
    $('program-name').textContent = program.name;
    showLoading('Loading ' + program.name + '…');
    const args = await programArguments(program);
    keys.forProgram(args);
    try {
      // An entry's folder made ready first (the ready course's files).
      if (program.prepare) {
        showLoading('Opening the ready course…');
        await program.prepare();
      }
      const same = load.sameBuild();  // asked beside the program's files, looked at before its start
      const [create, wasmBinary] = await Promise.all([
        load.factory(program.file),
        load.withProgress(program.file + '.wasm', (got, total) => showLoading(
          'Loading ' + program.name + '… ' + kilobytes(got) + (total ? ' of ' + kilobytes(total) : ''))),
      ]);
      if (!await same) {
        update.stale();
        throw new Error(update.READY);
      }
      // The voice comes behind the program, once the program's own bytes are
      // in: the program starts as fast as without it, and its first words are
      // said as soon as the voice is there.
      if (choices.speechChosen() && program.speaks) choices.loadSpeech().catch(() => null);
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

  // How the program ended, under the start screen: -1 when it could not load.
  function showEnded(name, code) {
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
    showEnded(name, code);
    // Back where the user was, so that the keyboard goes on from there.
    const back = returnFocus && returnFocus !== document.body && returnFocus.isConnected ?
        returnFocus : $('run-' + (PROGRAMS.find((p) => p.name === name) || PROGRAMS[0]).file);
    keys.forProgram([]);
    returnFocus = null;
    back.focus();
    update.check();
    try {
      await files.list();  // what the program saved
    } finally {
      page.state = 'start';
    }
  }

  function showStatus(text, error) {
    const p = $('status');
    p.textContent = text;
    p.className = error ? 'error' : '';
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
      leaveArmed = setTimeout(disarmLeave, LEAVE_ARMED_MS);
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

  // ---- The start screen.
  function buildPrograms() {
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
      // Typing goes to a text field; a ticked choice keeps no keys but Space.
      if (event.target instanceof HTMLInputElement && event.target.type !== 'checkbox') return;
      const program = PROGRAMS.find((p) => p.keys.includes(event.key.toLowerCase()));
      if (program) {
        event.preventDefault();
        start(program);
      }
    });
  }

  function buildStart() {
    buildPrograms();
    files.build();
    $('full-screen').onclick = toggleFullScreen;
    choices.build();
    window.SuiteLookup.build();
    // The help is open on a first visit.
    try {
      if (!localStorage.getItem('suite-visited')) $('help').open = true;
      localStorage.setItem('suite-visited', '1');
    } catch (e) { $('help').open = true; }
    $('leave').onclick = leaveProgram;
    keys.build(page);
    course.build(start).catch(() => {});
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
    navigator.serviceWorker.register('sw.js').then(update.watch)
      .catch((e) => console.warn('no service worker: ' + e));
  }
  page.registerWorker = registerWorker;

  async function main() {
    buildStart();
    if (location.protocol === 'file:') {
      page.state = 'broken';
      page.brokenText = FILE_TEXT;
      showStatus(FILE_TEXT, true);
      return;
    }
    showStatus('Loading…');
    await files.open();
    if (!folder.kept) {
      document.body.classList.add('not-kept');
      $('not-kept').textContent = NOT_KEPT_TEXT;
      $('not-kept').hidden = false;
    }
    await files.list();
    window.SuiteLookup.showList();
    files.showStorage(false).catch(() => {});
    setTimeout(registerWorker, WORKER_AFTER_MS);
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
