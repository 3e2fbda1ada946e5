// The learner's folder on this computer, in browsers that give a page a
// folder (the directory picker): the programs then work on that folder, which
// the desktop programs and a sync tool can share, instead of the page's own
// store. The folder's handle is kept in IndexedDB (a database of its own,
// 'flashcards-place'), so that the choice outlives the tab; the browser asks
// the user again for leave to use it after a restart, which only a click can
// bring about (allow()). Every tab follows the choice at its next lock.
//
// On disk the copy reads and writes only the folder's top-level files that
// are the programs' own: never a subfolder, a dot file (the desktop's lock
// file .ZUZO.LCK, a sync tool's own), a swap file of the browser's
// (NAME.crswap), a save's new copy (NAME.tmp-XXXXXX), nor a file larger than
// any the programs make. A write replaces the file whole: createWritable
// writes into a swap file beside it and moves that over the file on close (a
// new file is written under a NAME.tmp-XXXXXX name and moved to its own), so
// that the file is the old one or the new one, never part of either. The
// desktop's folder lock cannot be taken from a page: a file that changed on
// disk since the copy read it (another program, a sync tool) is not written
// over; the copy's version goes beside it as a conflict copy, which the
// programs and the data tool know how to merge (a review checkpoint, a cache
// checked against its log, is written over).
'use strict';
window.SuiteDisk = (function () {
  const folder = window.SuiteFolder;
  const DB_NAME = 'flashcards-place';
  const STORE = 'place';
  const KEY = 'data';
  const LARGEST = 64 * 1024 * 1024;  // bytes; the programs' files are far smaller
  const FILE_MODE = 0o100666;
  const READ_TRIES = 3;  // a file replaced while it is read is read again
  const PERMISSION = { mode: 'readwrite' };

  const disk = {
    // The browser gives a page a folder, and can keep its handle.
    get available() { return typeof window.showDirectoryPicker === 'function' && folder.kept; },
    problem: null,  // what went wrong with the chosen folder, for the page to say
  };

  // ---- Which files are the programs'.
  const TEMPORARY = /(\.crswap|\.tmp-[0-9a-f]{6})$/i;
  disk.ours = (name) => !name.startsWith('.') && !name.startsWith('~') && !TEMPORARY.test(name);
  // A cache made again from its log whenever it does not match: written over
  // whatever is there, never kept beside as a copy.
  const CACHE = /\.review\.checkpoint$/i;

  // ---- The choice, kept in IndexedDB: { id, handle, name, seeded } or none.
  function request(r) {
    return new Promise((resolve, reject) => {
      r.onsuccess = () => resolve(r.result);
      r.onerror = () => reject(r.error);
    });
  }
  let database = null;
  function places() {
    if (!database) {
      const r = indexedDB.open(DB_NAME, 1);
      r.onupgradeneeded = () => r.result.createObjectStore(STORE);
      database = request(r);
      database.catch(() => { database = null; });
    }
    return database;
  }
  async function stored() {
    if (typeof indexedDB === 'undefined' || !indexedDB || !folder.kept) return null;
    const db = await places();
    return (await request(db.transaction([STORE], 'readonly').objectStore(STORE).get(KEY))) || null;
  }
  async function store(choice) {
    const db = await places();
    const transaction = db.transaction([STORE], 'readwrite');
    const r = choice ? transaction.objectStore(STORE).put(choice, KEY)
                     : transaction.objectStore(STORE).delete(KEY);
    await request(r);
  }

  // ---- A folder handle as the copy's store (folder.js's four calls).
  const stampOf = (file) => 'disk ' + file.lastModified + ' ' + file.size;
  const hex6 = () => Math.floor(Math.random() * 0x1000000).toString(16).padStart(6, '0');

  async function fileNow(root, name) {
    try {
      return await (await root.getFileHandle(name)).getFile();
    } catch (error) {
      if (error.name === 'NotFoundError' || error.name === 'TypeMismatchError') return null;
      throw error;
    }
  }

  // The file's bytes as one whole version: a File is a snapshot, and reading
  // one that was replaced since fails; then it is taken again.
  async function readWhole(root, name) {
    for (let attempt = 1; ; attempt++) {
      const file = await fileNow(root, name);
      if (!file) return null;
      try {
        return { file, bytes: new Uint8Array(await file.arrayBuffer()) };
      } catch (error) {
        if (error.name !== 'NotReadableError' || attempt >= READ_TRIES) throw error;
      }
    }
  }

  async function writeInto(handle, bytes) {
    const writable = await handle.createWritable();
    try {
      await writable.write(bytes);
    } catch (error) {
      await writable.abort().catch(() => {});
      throw error;
    }
    await writable.close();  // the swap file takes the file's place here
  }

  // The file replaced by these bytes (or made), whole; its stamp after.
  async function replace(root, name, bytes, exists) {
    let handle;
    if (exists) {
      handle = await root.getFileHandle(name);
      await writeInto(handle, bytes);
    } else {
      // Not made empty under its own name first: written under a temporary
      // name and moved to its own.
      const temporary = name + '.tmp-' + hex6();
      handle = await root.getFileHandle(temporary, { create: true });
      try {
        await writeInto(handle, bytes);
        if (typeof handle.move === 'function') {
          await handle.move(name);
        } else {
          // A browser without move(): written again under the file's own name.
          await root.removeEntry(temporary);
          await writeInto(await root.getFileHandle(name, { create: true }), bytes);
        }
      } catch (error) {
        await root.removeEntry(temporary).catch(() => {});
        throw error;
      }
      handle = await root.getFileHandle(name);
    }
    const file = await handle.getFile();
    // Another program's write right after ours: unknown, read again next time.
    return file.size === bytes.length ? stampOf(file) : 'disk unknown';
  }

  function sameBytes(a, b) {
    if (!a || !b || a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  // "SHORT (conflicted copy 2027-01-03 183105 page).FRM": a copy's name the
  // programs and the data tool recognise, one that is free.
  async function asideName(root, name) {
    const dot = name.lastIndexOf('.');
    const stem = dot > 0 ? name.slice(0, dot) : name;
    const extension = dot > 0 ? name.slice(dot) : '';
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const when = d.getFullYear() + '-' + two(d.getMonth() + 1) + '-' + two(d.getDate()) + ' ' +
        two(d.getHours()) + two(d.getMinutes()) + two(d.getSeconds());
    for (let n = 1; ; n++) {
      const copy = stem + ' (conflicted copy ' + when + ' page' + (n > 1 ? ' ' + n : '') + ')' + extension;
      if (!await fileNow(root, copy)) return copy;
    }
  }

  disk.backing = function (root) {
    return {
      async stamps() {
        const found = [];
        for await (const [name, handle] of root.entries()) {
          if (handle.kind === 'file' && disk.ours(name)) found.push([name, handle]);
        }
        const stamps = new Map();
        await Promise.all(found.map(async ([name, handle]) => {
          try {
            const file = await handle.getFile();
            if (file.size <= LARGEST) stamps.set(name, stampOf(file));
          } catch (error) {
            if (error.name !== 'NotFoundError') throw error;  // gone meanwhile
          }
        }));
        return stamps;
      },
      async read(prefix, names) {
        return Promise.all(names.map(async (name) => {
          const whole = await readWhole(root, name);
          return whole && { stamp: stampOf(whole.file), mode: FILE_MODE, bytes: whole.bytes };
        }));
      },
      async write(prefix, puts, removes) {
        const stamps = new Map();
        const asides = [];
        for (const p of puts) {
          if (!disk.ours(p.name)) continue;
          const file = await fileNow(root, p.name);
          let exists = !!file;
          if (file && stampOf(file) !== p.was) {
            const now = await readWhole(root, p.name);
            exists = !!now;
            if (now && sameBytes(now.bytes, p.bytes)) {
              stamps.set(p.name, stampOf(now.file));
              continue;
            }
            if (now && !sameBytes(now.bytes, p.before) && !CACHE.test(p.name)) {
              // Changed on disk since the copy read it: not written over.
              const copy = await asideName(root, p.name);
              await replace(root, copy, p.bytes, false);
              asides.push({ name: p.name, copy });
              continue;
            }
          }
          stamps.set(p.name, await replace(root, p.name, p.bytes, exists));
        }
        for (const r of removes) {
          if (!disk.ours(r.name)) continue;
          const now = await fileNow(root, r.name);
          // Only the version the copy knows is the copy's to remove.
          if (now && stampOf(now) === r.was) await root.removeEntry(r.name);
        }
        return { stamps, asides };
      },
    };
  };

  // Where the chosen folder is not yet allowed: every read and write fails.
  function waiting(name) {
    const refuse = async () => {
      const error = new Error('the page may not use the folder ' + name + ' yet');
      error.name = 'NotAllowedError';
      throw error;
    };
    return { stamps: refuse, read: refuse, write: refuse };
  }

  // ---- Following the choice: under the lock, in every tab.
  let current = null;  // the place in use: { id, name, handle, ready, backing, seeded }
  async function follow() {
    let choice = null;
    try {
      choice = await stored();
    } catch (error) {
      choice = null;
    }
    if (!choice) {
      if (current) folder.usePlace((current = null));
      return;
    }
    if (current && current.id === choice.id && current.ready) {
      current.seeded = choice.seeded;
      return;
    }
    let ready = false;
    try {
      ready = (await choice.handle.queryPermission(PERMISSION)) === 'granted';
    } catch (error) {
      disk.problem = error;
    }
    current = { id: choice.id, name: choice.name, handle: choice.handle, ready,
                seeded: choice.seeded,
                backing: ready ? disk.backing(choice.handle) : waiting(choice.name) };
    folder.usePlace(current);
  }
  folder.followPlace = follow;
  disk.follow = follow;

  // The choice changed under the lock, so that no tab is between a read and
  // a write of the folder it leaves; every tab is told.
  async function change(choice) {
    const release = await folder.lock(true, 0);
    try {
      await store(choice);
      await follow();
    } finally {
      release();
    }
    folder.tell({ place: choice ? choice.name : '' });
  }

  // The directory picker (a click's): the folder chosen and allowed, or null
  // when the user closed the picker.
  disk.choose = async function () {
    let handle;
    try {
      handle = await window.showDirectoryPicker({ id: 'flashcards', mode: 'readwrite' });
    } catch (error) {
      if (error.name === 'AbortError') return null;
      throw error;
    }
    if ((await handle.queryPermission(PERMISSION)) !== 'granted' &&
        (await handle.requestPermission(PERMISSION)) !== 'granted') {
      const error = new Error('the browser did not let the page change files in ' + handle.name);
      error.name = 'NotAllowedError';
      throw error;
    }
    await change({ id: Date.now() + '-' + hex6(), handle, name: handle.name, seeded: false });
    return handle.name;
  };

  // The browser's question again, for a folder chosen before (a click's).
  disk.allow = async function () {
    if (!current) return true;
    const granted = (await current.handle.requestPermission(PERMISSION)) === 'granted';
    if (granted) {
      const release = await folder.lock(true, 0);
      try { await follow(); } finally { release(); }
      folder.tell({ place: current.name });
    }
    return granted;
  };

  // Back to the page's own store (its files as they were left there).
  disk.leave = () => change(null);

  // Whether the starter files went into the chosen folder once.
  disk.seeded = () => !current || !!current.seeded;
  disk.markSeeded = async function () {
    const choice = await stored();
    if (!choice || !current || choice.id !== current.id) return;
    choice.seeded = true;
    await store(choice);
    current.seeded = true;
  };

  return disk;
})();
