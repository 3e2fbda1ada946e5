// The speaker on the page: a square wave through the speaker's filters
// (speaker_filter.h) on the browser's audio clock, which rests while no tone
// sounds; and the prompt for a click or a key where the browser lets a page
// sound only after one.
'use strict';
window.SuiteSound = (function () {
  const SILENCE_SUSPEND_MS = 500;  // the audio clock rests after this much silence
  const AUDIO_LEAD_S = 0.03;       // tones are scheduled this far ahead
  const $ = (id) => document.getElementById(id);

  const audio = { context: null, allowed: false, graph: null, base: null, level: 0,
                  suspendTimer: 0, constants: null, last: 0 };
  const sound = {
    tones: [],       // [hz, ms] of each change the program asked for
    audioTimes: [],  // [hz, audio clock time] of each change scheduled
  };

  function allow() {
    if (!audio.context) {
      try { audio.context = new AudioContext(); } catch (e) { audio.context = null; }
    }
    audio.allowed = true;
    restSoon();
  }

  // A running audio clock renders silence all the time: it rests while no
  // tone sounds, and resumes at the next one.
  function restSoon() {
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
    sound.tones.push([hz, at_ms]);
    if (!audio.context || !audio.constants) return;
    clearTimeout(audio.suspendTimer);
    if (hz > 0 && audio.context.state === 'suspended') audio.context.resume();
    if (!audio.graph) buildGraph();
    const t = audioTime(at_ms);
    sound.audioTimes.push([hz, t]);
    const g = audio.graph.gain.gain;
    const level = hz > 0 ? audio.constants.amplitude : 0;
    if (hz > 0) audio.graph.oscillator.frequency.setValueAtTime(hz, t);
    g.setValueAtTime(audio.level, t);
    g.linearRampToValueAtTime(level, t + audio.constants.ramp);
    audio.level = level;
    if (hz === 0) restSoon();
  }

  // Before a note: the graph built and the audio clock asked to run.
  function prepare() {
    if (!audio.context || !audio.constants) return;
    clearTimeout(audio.suspendTimer);
    if (!audio.graph) buildGraph();
    if (audio.context.state === 'suspended') audio.context.resume();
  }

  // The page's voice (speech.js) sounds beside the speaker on the same clock.
  // Before its script is there (it loads in the background) the last word
  // asked waits for it.
  let waitingWord = null;
  function speak(text, volume, wordsPerMinute, voice) {
    if (!window.SuiteSpeech) {
      waitingWord = [text, volume, wordsPerMinute, voice];
      if (window.SuiteChoices) {
        window.SuiteChoices.loadSpeech().then(() => {
          const word = waitingWord;
          waitingWord = null;
          if (word) speak(...word);
        }, () => { waitingWord = null; });
      }
      return;
    }
    if (text) clearTimeout(audio.suspendTimer);
    window.SuiteSpeech.onQuiet = restSoon;
    window.SuiteSpeech.speak(text, audio.context, volume, wordsPerMinute, voice).then(restSoon);
  }

  // The program waits (wakeUp) until a click or a key lets the page sound.
  let soundWaiter = null;
  function askFor(wakeUp) {
    $('sound-prompt').hidden = false;
    soundWaiter = wakeUp;
  }
  function gestureForSound(event) {
    if (!soundWaiter) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    allow();
    $('sound-prompt').hidden = true;
    const wakeUp = soundWaiter;
    soundWaiter = null;
    wakeUp();
  }
  window.addEventListener('keydown', gestureForSound, true);
  window.addEventListener('mousedown', gestureForSound, true);

  return Object.assign(sound, {
    allow,
    askFor,
    tone,
    prepare,
    speak,
    ready: () => audio.allowed && audio.context !== null,
    speaker(amplitude, ramp, highPassA, lowPassB) {
      audio.constants = { amplitude, ramp, highPassA, lowPassB };
    },
    sampleRate: () => (audio.context ? audio.context.sampleRate : 48000),
    // A new program's log of tones starts empty.
    reset() {
      sound.tones = [];
      sound.audioTimes = [];
    },
  });
})();
