// On-screen keys, for a phone or a tablet without a keyboard: each tap is a
// key event like a real key's, on the same path to the program; and the
// page's own buttons by keyboard while a program runs.
'use strict';
window.SuiteKeys = (function () {
  const KEY_ROWS = [
    ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'Backspace'],
    ['q', 'w', 'e', 'r', 't', 'y', 'u', 'i', 'o', 'p', 'Escape'],
    ['a', 's', 'd', 'f', 'g', 'h', 'j', 'k', 'l', 'Enter'],
    ['Shift', 'z', 'x', 'c', 'v', 'b', 'n', 'm', '-', '.', 'ArrowUp'],
    ['Tab', ',', "'", ' ', '/', 'ArrowLeft', 'ArrowDown', 'ArrowRight'],
  ];
  // A named key: [its face, its name (read aloud and in its id), its
  // keyCode, its code where that is not the key itself].
  const KEY_NAMES = {
    Backspace: ['⌫', 'Backspace', 8], Escape: ['Esc', 'Escape', 27], Enter: ['Enter', 'Enter', 13],
    Shift: ['⇧', 'Shift', 16], Tab: ['Tab', 'Tab', 9], ' ': ['Space', 'Space', 32],
    ArrowUp: ['↑', 'Cursor up', 38], ArrowDown: ['↓', 'Cursor down', 40],
    ArrowLeft: ['←', 'Cursor left', 37], ArrowRight: ['→', 'Cursor right', 39],
    '-': ['-', 'Minus', 189, 'Minus'], '.': ['.', 'Full stop', 190, 'Period'],
    ',': [',', 'Comma', 188, 'Comma'], "'": ["'", 'Apostrophe', 222, 'Quote'],
    '/': ['/', 'Slash', 191, 'Slash'],
  };
  // The keys that an opt-in option adds to TIBREN's test, as the manual's
  // table of them has them ("The keys of the opt-in test kinds"): shown in a
  // row of their own above the keys, named by what they do, only while a
  // program runs with their option. A tap is the key.
  const OPTION_KEYS = [
    { key: 'u', option: '--review', face: 'Undo', label: 'U: take back the last answer' },
    { key: 'h', option: '--write', face: 'Hint', label: 'H: show the next stroke' },
    { key: 's', option: '--write', face: 'Skip', label: 'S: skip the character' },
    { key: 'g', option: '--write', face: 'Give up', label: 'G: give up the word' },
    { key: 'r', option: '--listen', face: 'Hear again', label: 'R: say the word again' },
  ];
  const CAPS_TAP_MS = 400;  // Shift twice within this: capitals until Shift again
  const keyboard = { shift: false, caps: false, shown: false, page: null };
  const $ = (id) => document.getElementById(id);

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

  function keyButton(key) {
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
    return button;
  }

  // The row of the options' keys for a program started with ARGS (empty
  // and hidden without any of the options).
  function forProgram(args) {
    const row = $('option-keys');
    row.textContent = '';
    for (const { key, option, face, label } of OPTION_KEYS) {
      if (!args.includes(option)) continue;
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'option-key-' + key;
      button.dataset.key = key;
      button.setAttribute('aria-label', label);
      const letter = document.createElement('b');
      letter.textContent = key.toUpperCase();
      button.append(letter, ' ' + face);
      row.appendChild(button);
    }
    row.hidden = row.childElementCount === 0;
  }

  function buildRows(keys) {
    const options = document.createElement('div');
    options.id = 'option-keys';
    options.className = 'key-row option-keys';
    options.hidden = true;
    keys.appendChild(options);
    for (const row of KEY_ROWS) {
      const line = document.createElement('div');
      line.className = 'key-row';
      for (const key of row) line.appendChild(keyButton(key));
      keys.appendChild(line);
    }
  }

  // A tap on a key: the key sent, or Shift's state changed.
  function tapsToKeys(keys) {
    let lastShift = 0;
    keys.addEventListener('click', (event) => {
      const button = event.target.closest('button[data-key]');
      if (!button) return;
      window.SuiteSound.allow();  // a tap lets the page sound, as a key does
      // A tap or a click leaves no focus behind, so that a real keyboard's
      // keys go on to the program; a key chosen by Tab keeps its focus.
      if (event.detail > 0) button.blur();
      const key = button.dataset.key;
      if (key === 'Shift') {
        // Once: the next letter in capitals; twice quickly: all of them.
        const now = performance.now();
        if (keyboard.caps) { keyboard.caps = false; setShift(false); }
        else if (keyboard.shift && now - lastShift < CAPS_TAP_MS) { keyboard.caps = true; setShift(false); }
        else setShift(!keyboard.shift);
        lastShift = now;
        return;
      }
      sendKey(key);
    });
  }

  // The page's buttons by keyboard while a program runs: Shift+Tab moves
  // from the program to them (the first is "← Start page"); on a button,
  // Tab, Enter and Space are the page's (Enter on an on-screen key works
  // that key), and Esc goes back to the program.
  function pageButtonsByKeyboard() {
    window.addEventListener('keydown', (event) => {
      if (!event.isTrusted || keyboard.page.state !== 'running') return;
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
  }

  function show(shown) {
    keyboard.shown = shown;
    $('keys').hidden = !shown;
    document.body.classList.toggle('with-keys', shown);
    $('show-keys').setAttribute('aria-pressed', String(shown));
    const running = keyboard.page.running;
    if (running && running._webRelayout) running._webRelayout();
  }

  // The keys under #keys, shown as last chosen (kept in this browser), else
  // on a touch screen or with ?keys.
  function build(page) {
    keyboard.page = page;
    const keys = $('keys');
    buildRows(keys);
    tapsToKeys(keys);
    pageButtonsByKeyboard();
    $('show-keys').onclick = () => {
      show(!keyboard.shown);
      try { localStorage.setItem('suite-keys', keyboard.shown ? 'shown' : 'hidden'); } catch (e) { /* none kept */ }
    };
    let remembered = null;
    try { remembered = localStorage.getItem('suite-keys'); } catch (e) { /* none kept */ }
    const touchOnly = matchMedia('(hover: none) and (pointer: coarse)').matches;
    const asked = new URLSearchParams(location.search).has('keys');
    show(remembered ? remembered === 'shown' : touchOnly || asked);
  }

  return { build, show, forProgram, shown: () => keyboard.shown, OPTION_KEYS };
})();
