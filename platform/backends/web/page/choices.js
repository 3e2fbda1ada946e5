// The choices on the start screen, each an option given to the programs it
// names when ticked (kept in this browser); and the voice that the choice
// "speak" loads (speech.js and espeak-ng) behind a program that speaks, only
// once it is ticked.
'use strict';
window.SuiteChoices = (function () {
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);

  // To add a choice: an entry here.
  //   id: a short name (its checkbox is #choice-ID, kept as suite-choice-ID)
  //   label: the text beside the box; help: a line under it (optional)
  //   programs: the programs that take it, e.g. ['TIBREN']
  //   args: the command-line options given when ticked, e.g. ['--review']
  //   ticked: called with true or false and the choice's help line when the
  //   box is ticked or not, and at the start (optional)
  //   excludes: the ids of choices that ticking this one unticks (optional)
  const CHOICES = [
    { id: 'review', label: 'Remember my answers', programs: ['TIBREN'], args: ['--review'],
      help: 'the test asks the words due for review, then new ones; ' +
            'the answers are kept beside the lesson (LESSON.review.tsv)' },
    { id: 'speak', label: 'Speak the words', programs: ['TIBREN', 'MELDOR'], args: ['--speak'],
      help: 'Mandarin by espeak-ng: the voice loads once (3 MB) and is kept for offline use',
      ticked: speechTicked },
    { id: 'listen', label: 'Test by ear', programs: ['TIBREN'], args: ['--speak', '--listen'],
      help: 'the test says the word and shows nothing of it: choose its characters or ' +
            'meaning; R says it again (the voice as above)',
      ticked: speechTicked, excludes: ['write'] },
    { id: 'write', label: 'Write the characters', programs: ['TIBREN'], args: ['--write'],
      help: 'the test gives the meaning and the sound; write the characters stroke by stroke ' +
            'with a finger, a pen or the mouse (H a hint, S skip, G give up)',
      excludes: ['listen'] },
    { id: 'components', label: 'Take the characters apart', programs: ['TIBREN'],
      args: ['--components'],
      help: 'study mode draws each character\'s components under it, the radical underlined, ' +
            'and names the radicals (from COMPONENTS.TXT, as the ready course has it)' },
  ];

  // ---- Speech: chosen by its box, or by ?speak (tests).
  function speechChosen() {
    const ticked = (id) => { const box = $('choice-' + id); return box && box.checked; };
    return ticked('speak') || ticked('listen') || params.has('speak');
  }
  let speechScript = null;
  // The voice, for this page's build only: its script from this build (read
  // whole and checked before it runs), and once its files are in, the site
  // still this build. A page whose build is gone loads nothing and says
  // "A new version is ready: reload".
  function loadSpeech() {
    const update = window.SuiteUpdate;
    const load = window.SuiteLoad;
    if (update.outdated) {
      update.stale();
      return Promise.reject(new Error(update.READY));
    }
    if (!speechScript) {
      speechScript = (async () => {
        try {
          if (!window.SuiteSpeech) {
            const text = await (await load.ownFile('speech.js')).text();
            const script = document.createElement('script');
            script.textContent = text + '\n//# sourceURL=speech.js';
            document.head.appendChild(script);  // runs it now
          }
          const speech = window.SuiteSpeech;
          speech.onProgress = showVoiceProgress;
          await speech.load();
          showVoiceProgress(null);
          if (!await load.sameBuild()) {
            delete window.SuiteSpeech;  // its voice may be the new build's: never used here
            throw load.staleBuild();
          }
          for (const id of ['speak', 'listen']) {
            const help = $('choice-' + id + '-help');
            if (help && $('choice-' + id).checked) help.textContent = 'The voice is ready.';
          }
          return speech;
        } catch (error) {
          speechScript = null;  // tried again next time
          showVoiceProgress(null);
          if (!error.stale) throw error;
          update.stale();
          throw new Error(update.READY);
        }
      })();
    }
    return speechScript;
  }
  // "Voice: 1.2 of 2.7 MB" beside the program and under the choice while it
  // comes; nothing once it is there.
  function megabytes(bytes) { return (bytes / 1048576).toFixed(1); }
  function showVoiceProgress(got, total) {
    const text = got === null ? '' : 'Voice: ' + megabytes(got) + (total ? ' of ' + megabytes(total) : '') + ' MB';
    const status = $('voice-status');
    if (status) {
      status.textContent = text;
      status.hidden = !text;
    }
    const help = $('choice-speak-help');
    if (help && text) help.textContent = 'Loading the voice … ' + text.slice('Voice: '.length);
  }
  function speechTicked(on, help) {
    help.dataset.text = help.dataset.text || help.textContent;
    if (!on && !params.has('speak')) {
      help.textContent = help.dataset.text;
      return;
    }
    help.textContent = window.SuiteSpeech && window.SuiteSpeech.loaded ? 'The voice is ready.'
        : 'The voice (3 MB, once; kept for offline use) comes as TIBREN or MELDOR starts.';
  }

  // ---- The boxes.
  function choiceKey(choice) { return 'suite-choice-' + choice.id; }
  function choiceOn(choice) {
    try { return localStorage.getItem(choiceKey(choice)) === 'on'; } catch (e) { return false; }
  }
  // The options of the ticked choices that PROGRAM takes.
  function argumentsFor(program) {
    const args = [];
    for (const choice of CHOICES) {
      const box = $('choice-' + choice.id);
      if (box && box.checked && choice.programs.includes(program.name)) args.push(...choice.args);
    }
    return args;
  }
  function build() {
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
        // Ways of asking the test that exclude each other: one at a time.
        for (const other of (box.checked && choice.excludes) || []) {
          const otherBox = $('choice-' + other);
          if (otherBox && otherBox.checked) {
            otherBox.checked = false;
            otherBox.dispatchEvent(new Event('change'));
          }
        }
        if (choice.ticked) choice.ticked(box.checked, help);
      };
      label.append(box, ' ' + choice.label + ' (' + choice.programs.join(', ') + ')');
      area.appendChild(label);
      if (choice.help || choice.ticked) area.appendChild(help);
      if (choice.ticked) choice.ticked(box.checked, help);
    }
    area.hidden = CHOICES.length === 0;
  }

  return { build, argumentsFor, speechChosen, loadSpeech };
})();
