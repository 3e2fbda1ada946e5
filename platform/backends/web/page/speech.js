// Spoken Mandarin on the page, when "Speak the words" is chosen: espeak-ng
// built for the web (the npm package espeak-ng, its script and its
// WebAssembly with the voices inside), loaded only then, compiled once and
// kept in the browser's cache, so that later visits, offline ones too, need
// no download. Each utterance runs the voice once into a WAV file in its own
// memory and plays it through the page's audio context, beside the speaker.
'use strict';
(function () {
  // Not named flashcards-…: the service worker drops those of other builds.
  const CACHE = 'voice-espeak-ng-1.0.2';
  const FILES = { script: 'espeak-ng.js', wasm: 'espeak-ng.wasm' };
  const VOICE = 'cmn-latn-pinyin';

  const speech = window.SuiteSpeech = {
    ready: null,     // a promise of { factory, module } once loading began
    playing: null,   // the source now sounding
    serial: 0,       // raised by every utterance: an older one is dropped
    said: [],        // for the page's tests: [text, ms from the call to the sound]
    onQuiet: null,   // called when a word has ended
  };

  // From the cache when it holds the file, else from the site (and kept).
  async function cachedBytes(url) {
    let response = null;
    if (window.caches) {
      try {
        const cache = await caches.open(CACHE);
        response = await cache.match(url);
        if (!response) {
          response = await fetch(url);
          if (response.ok) await cache.put(url, response.clone());
        }
      } catch (e) {
        response = null;
      }
    }
    if (!response) response = await fetch(url);
    if (!response.ok) throw new Error('cannot load ' + url);
    return response.arrayBuffer();
  }

  speech.load = function () {
    if (!speech.ready) {
      speech.ready = (async () => {
        const [script, wasm] = await Promise.all([cachedBytes(FILES.script), cachedBytes(FILES.wasm)]);
        // Imported from the cached bytes; the module finds its place by
        // import.meta.url, which a blob: address cannot serve: it gets the
        // script's own address instead.
        const own = JSON.stringify(new URL(FILES.script, location.href).href);
        const text = new TextDecoder().decode(script).split('import.meta.url').join(own);
        const url = URL.createObjectURL(new Blob([text], { type: 'text/javascript' }));
        const factory = (await import(url)).default;
        const module = await WebAssembly.compile(wasm);
        return { factory, module };
      })();
      speech.ready.catch(() => { speech.ready = null; });  // tried again next time
    }
    return speech.ready;
  };

  // The samples of `text` as a WAV file's bytes.
  async function synthesize(text) {
    const { factory, module } = await speech.load();
    const voice = await factory({
      arguments: ['-v', VOICE, '-w', '/said.wav', text],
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
  speech.speak = async function (text, context, volume) {
    const serial = ++speech.serial;
    const asked = performance.now();
    if (speech.playing) {
      try { speech.playing.stop(); } catch (e) { /* already ended */ }
      speech.playing = null;
    }
    if (!text || !context) return;
    let buffer;
    try {
      const wav = await synthesize(text);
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
