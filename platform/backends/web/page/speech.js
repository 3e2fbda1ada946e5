// Spoken Mandarin on the page, when "Speak the words" is chosen: espeak-ng
// built for the web (the npm package espeak-ng, its WebAssembly cut at build
// time to the Mandarin voice's data: voice_cut.py), loaded in the background
// with its progress while the program runs, compiled once and kept in the
// browser's cache, so that later visits, offline ones too, need no download.
// Each utterance runs the voice once into a WAV file in its own memory and
// plays it through the page's audio context, beside the speaker. A word asked
// before the voice is there is said once it is, unless a newer one came.
'use strict';
(function () {
  // Not named flashcards-…: the service worker drops those of other builds.
  const CACHE = 'voice-espeak-ng-1.0.2-cmn';
  const FILES = { script: 'espeak-ng.js', wasm: 'espeak-ng.wasm' };
  // The voice file the programs give (voice_input.h) goes where espeak-ng
  // looks for voices, under this name.
  const VOICES = '/usr/local/share/espeak-ng-data/voices';
  const VOICE = 'learner';

  const speech = window.SuiteSpeech = {
    ready: null,     // a promise of { factory, module } once loading began
    loaded: false,   // the voice is compiled and ready
    playing: null,   // the source now sounding
    serial: 0,       // raised by every utterance: an older one is dropped
    said: [],        // for the page's tests: [text, ms from the call to the sound]
    onQuiet: null,   // called when a word has ended
    onProgress: null,  // (bytes, total) while the voice's WebAssembly comes
  };

  // From the cache when it holds the file, else from the site (and kept);
  // the WebAssembly with its progress.
  async function cachedBytes(url, progress) {
    let cache = null;
    if (window.caches) {
      try {
        cache = await caches.open(CACHE);
        const kept = await cache.match(url);
        if (kept) return new Uint8Array(await kept.arrayBuffer());
      } catch (e) {
        cache = null;
      }
    }
    const bytes = progress ? await window.SuiteLoad.withProgress(url, progress)
                           : new Uint8Array(await (await window.SuiteLoad.fetchOk(url)).arrayBuffer());
    if (cache) {
      try { await cache.put(url, new Response(bytes)); } catch (e) { /* not kept */ }
    }
    return bytes;
  }

  speech.load = function () {
    if (!speech.ready) {
      speech.ready = (async () => {
        const [script, wasm] = await Promise.all([
          cachedBytes(FILES.script),
          cachedBytes(FILES.wasm, (got, total) => { if (speech.onProgress) speech.onProgress(got, total); }),
        ]);
        // Imported from the cached bytes; the module finds its place by
        // import.meta.url, which a blob: address cannot serve: it gets the
        // script's own address instead.
        const own = JSON.stringify(new URL(FILES.script, location.href).href);
        const text = new TextDecoder().decode(script).split('import.meta.url').join(own);
        const url = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
        const factory = (await import(url)).default;
        const module = await WebAssembly.compile(wasm);
        speech.loaded = true;
        return { factory, module };
      })();
      speech.ready.catch(() => { speech.ready = null; });  // tried again next time
    }
    return speech.ready;
  };

  // The samples of `text` as a WAV file's bytes, in the voice `definition`
  // at `wordsPerMinute`.
  async function synthesize(text, wordsPerMinute, definition) {
    const { factory, module } = await speech.load();
    const args = definition ? ['-v', VOICE] : ['-v', 'cmn-latn-pinyin'];
    if (wordsPerMinute) args.push('-s', String(wordsPerMinute));
    const voice = await factory({
      arguments: args.concat(['-w', '/said.wav', text]),
      preRun: [(m) => {
        if (!definition) return;
        m.FS.mkdirTree(VOICES);
        m.FS.writeFile(VOICES + '/' + VOICE, definition);
      }],
      instantiateWasm(imports, done) {
        WebAssembly.instantiate(module, imports).then((instance) => done(instance, module));
        return {};
      },
      print() {},
      printErr() {},
    });
    return voice.FS.readFile('/said.wav');
  }

  // Says `text` through `context` at `volume` (0..1); a new call stops the one
  // before, an empty text only stops.
  speech.speak = async function (text, context, volume, wordsPerMinute, definition) {
    const serial = ++speech.serial;
    const asked = performance.now();
    if (speech.playing) {
      try { speech.playing.stop(); } catch (e) { /* already ended */ }
      speech.playing = null;
    }
    if (!text || !context) return;
    let buffer;
    try {
      const wav = await synthesize(text, wordsPerMinute, definition);
      if (serial !== speech.serial) return;  // a newer word came while the voice loaded
      buffer = await context.decodeAudioData(wav.buffer.slice(wav.byteOffset, wav.byteOffset + wav.byteLength));
    } catch (e) {
      console.warn('speech: ' + e);
      return;
    }
    if (serial !== speech.serial) return;  // a newer word came meanwhile
    if (context.state === 'suspended') await context.resume();
    const source = new AudioBufferSourceNode(context, { buffer });
    const gain = new GainNode(context, { gain: volume });
    source.connect(gain).connect(context.destination);
    source.start();
    speech.playing = source;
    speech.said.push([text, Math.round(performance.now() - asked)]);
    source.onended = () => {
      if (speech.playing !== source) return;
      speech.playing = null;
      if (speech.onQuiet) speech.onQuiet();  // the page's audio clock may rest again
    };
  };
})();
