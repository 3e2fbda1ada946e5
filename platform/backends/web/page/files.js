// The file panel of the start screen: the folder's files listed, downloaded
// (one or all in a zip), deleted, and uploaded after the data tool has
// checked them; the folder's first filling with the starter data; what the
// browser says of keeping the files; where they are kept (this browser, or a
// folder on this computer: disk.js).
'use strict';
window.SuiteFiles = (function () {
  const FOLDER = '/data';
  const SEEDED = FOLDER + '/.seeded';  // the starter data went in once
  // The largest file the programs make is a character file of 9,999
  // characters (2.1 MB): anything much larger is refused unread.
  const UPLOAD_LIMIT = 4 * 1024 * 1024;
  const FINDINGS_SHOWN = 8;  // the first findings of a damaged file; the rest counted
  const folder = window.SuiteFolder;
  const disk = window.SuiteDisk;
  const load = window.SuiteLoad;
  const $ = (id) => document.getElementById(id);
  const params = new URLSearchParams(location.search);
  // Tests: each save holds the folder's lock this long first (?savedelay=MS).
  if (params.has('savedelay')) folder.saveDelay_ms = +params.get('savedelay');

  const files = {
    copy: null,  // the page's copy of the folder
    tool: null,  // the data tool's module, loaded at the first upload to check it
  };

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

  function showMessage(text, error) {
    const p = $('file-message');
    p.textContent = text;
    p.className = error ? 'error' : '';
  }
  folder.onProblem = (text) => showMessage(text, true);

  // The page's copy of the folder, current under the lock.
  function underLock(exclusive, body) {
    return files.copy.under(exclusive, body);
  }

  // The files as they are now (dot files aside), sorted by name.
  async function visibleFiles(entry) {
    const found = await underLock(false, (copy) => Array.from(copy.files().entries())
      .filter(([name]) => !name.startsWith('.')).map(entry));
    return found.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
  }

  function fileButton(text, label, onclick) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = text;
    button.setAttribute('aria-label', label);
    button.onclick = onclick;
    return button;
  }

  // The list of files as they are now, in every tab (none while the chosen
  // folder waits for the user's leave).
  async function list() {
    await disk.follow();
    showPlace();
    const names = folder.ready()
      ? await visibleFiles(([name, file]) => ({ name, size: file.bytes.length })) : [];
    const body = $('file-list');
    body.textContent = '';
    for (const { name, size } of names) {
      const row = body.insertRow();
      row.insertCell().textContent = name;
      const cell = row.insertCell();
      cell.className = 'size';
      cell.textContent = size;
      const actions = row.insertCell();
      actions.className = 'actions';
      const button = fileButton('Download', 'Download ' + name, () => download(name));
      button.dataset.file = name;
      const remove = fileButton('Delete', 'Delete ' + name, () => askToDelete(name));
      remove.dataset.delete = name;
      actions.append(button, remove);
    }
    $('download-all').disabled = names.length === 0;
    $('upload-button').disabled = !folder.ready();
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
    if (!await ask('Delete ' + name + ' from ' + folder.where() + '? It cannot be undone ' +
                   '(download it first to keep a copy).', 'Delete ' + name, 'Keep it')) return;
    const gone = await underLock(true, (copy) => {
      const path = FOLDER + '/' + name;
      if (!copy.FS.analyzePath(path).exists) return false;
      copy.FS.unlink(path);
      return true;
    });
    await list();
    showMessage(gone ? name + ' deleted.' : name + ' was no longer there.', !gone);
  }

  // Every file in one zip, as they are now.
  async function downloadAll() {
    const found = await visibleFiles(([name, file]) => ({ name, bytes: file.bytes }));
    const blob = await window.SuiteZip.zip(found);
    const day = new Date().toISOString().slice(0, 10);
    saveBytes(blob, 'flashcards-files-' + day + '.zip', 'application/zip');
    showMessage(found.length + ' files in flashcards-files-' + day + '.zip (' +
                blob.size.toLocaleString('en') + ' bytes).', false);
  }

  // The browser may clear a site's storage when room runs short unless the
  // site's storage is persistent: asked at the first save, and said.
  const storageState = { asked: false };
  async function showStorage(ask) {
    const p = $('storage');
    p.className = '';
    if (!folder.kept) {
      p.textContent = '';
      return;
    }
    if (folder.place().kind === 'disk') {
      p.textContent = 'The browser does not clear these files: they are yours, in your folder.';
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
    if (copy === files.copy || storageState.asked) return;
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
    else showMessage(name + ' is no longer there (another tab removed it).', true);
    list();
  }

  // The starter files (beside the page in starter/) that the copy lacks,
  // never over a file that is there: the names of those added.
  async function addStarters(copy) {
    const names = await (await load.fetchOk('starter/index.json')).json();
    const starters = await Promise.all(names.map(async (name) =>
      [name, new Uint8Array(await (await load.fetchOk('starter/' + name)).arrayBuffer())]));
    const added = [];
    for (const [name, bytes] of starters) {
      if (copy.FS.analyzePath(FOLDER + '/' + name).exists) continue;
      copy.FS.writeFile(FOLDER + '/' + name, bytes);
      added.push(name);
    }
    return added;
  }

  // The folder, filled with the starter data once: on the first visit (the
  // mark a dot file of the browser's store), or when a folder on this
  // computer was chosen (the mark kept with the choice, not in the folder).
  async function seed() {
    await disk.follow();
    if (!folder.ready()) return [];
    return underLock(true, async (copy) => {
      if (folder.place().kind === 'disk') {
        if (disk.seeded()) return [];
        const added = await addStarters(copy);
        await copy.store();  // in the folder before the mark says so
        await disk.markSeeded();
        return added;
      }
      if (copy.FS.analyzePath(SEEDED).exists) return [];
      const added = await addStarters(copy);
      copy.FS.writeFile(SEEDED, '');
      return added;
    });
  }

  async function open() {
    files.copy = folder.copy(folder.plainFS(), FOLDER);
    await folder.open();
    await seed();
  }

  // ---- Where the files are kept: the panel's heading, its words and buttons.
  function showPlace() {
    const where = folder.place();
    const onDisk = where.kind === 'disk';
    $('files-heading').textContent = onDisk ? 'Files in the folder ' + where.name : 'Files in this browser';
    $('place').hidden = !onDisk && !disk.available;
    const waiting = onDisk && !folder.ready();
    $('place-text').textContent = !onDisk
      ? 'Or keep them in a folder on this computer, which the desktop edition and a sync ' +
        'tool can share (the files in this browser stay here).'
      : waiting
        ? 'The browser asks again whether this page may use the folder ' + where.name +
          ' on this computer: allow it, or go back to the files kept in this browser.'
        : 'A folder on this computer: the desktop edition and a sync tool can share it. The ' +
          'files kept in this browser before stay there.';
    $('place-text').className = waiting ? 'warning-text' : '';
    $('place-allow').hidden = !waiting;
    $('place-allow').textContent = 'Allow access to ' + where.name;
    $('place-choose').textContent = onDisk ? 'Use another folder…' : 'Use a folder on this computer…';
    $('place-choose').hidden = !disk.available;
    $('place-leave').hidden = !onDisk;
  }

  // A folder chosen in the browser's picker (a click's): the page's files
  // from now on, the starter files it lacks added.
  async function chooseFolder() {
    const name = await disk.choose();
    if (!name) return;
    const added = await seed();
    await list();
    showStorage(false).catch(() => {});
    showMessage('The files are now in the folder ' + name + ' on this computer' +
                (added.length ? '; the starter files it lacked were added: ' + added.join(', ') : '') +
                '.', false);
  }

  async function allowFolder() {
    const granted = await disk.allow();
    const added = granted ? await seed() : [];
    await list();
    showMessage(granted ? 'The page uses the folder ' + folder.place().name + ' again' +
                          (added.length ? '; the starter files it lacked were added.' : '.')
                        : 'The browser did not allow it: the page cannot use the folder.', !granted);
  }

  async function leaveFolder() {
    const name = folder.place().name;
    await disk.leave();
    await seed();
    await list();
    showStorage(false).catch(() => {});
    showMessage('The files are kept in this browser again; the folder ' + name +
                ' stays as it is on this computer.', false);
  }

  // The data tool, loaded at the first upload that it is to check.
  async function dataTool() {
    if (files.tool) return files.tool;
    const create = await load.factory('cardtool');
    const lines = [];
    const tool = await create({
      print: (line) => lines.push(line),
      printErr: (line) => lines.push(line),
      locateFile: (file) => file,
    });
    tool.output = lines;
    tool.FS.mkdir('/check');
    files.tool = tool;
    return tool;
  }

  function findingsReport(name, lines) {
    let text = name + ' is damaged and was not added:\n' + lines.slice(0, FINDINGS_SHOWN).join('\n');
    if (lines.length > FINDINGS_SHOWN) {
      const more = lines.length - FINDINGS_SHOWN;
      text += '\n… and ' + more.toLocaleString('en') + ' more finding' + (more === 1 ? '' : 's') +
          ' (cardtool check ' + name + ' on the desktop lists them all).';
    }
    return text;
  }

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

  // One uploaded file through the data tool's check: { name, bytes } when
  // sound, else { name, refused: the message }.
  async function checkUpload(file) {
    const name = suiteName(file.name);
    if (file.size > UPLOAD_LIMIT) {
      return { name, refused: name + ' was not added: ' + file.size.toLocaleString('en') +
                              ' bytes is larger than any file of the programs (at most ' +
                              (UPLOAD_LIMIT / 1024 / 1024) + ' MB are taken).' };
    }
    showMessage('Checking ' + name + '…', false);
    const tool = await dataTool();
    const bytes = new Uint8Array(await file.arrayBuffer());
    const path = '/check/' + name;
    tool.FS.writeFile(path, bytes);
    tool.output.length = 0;
    const code = tool.callMain(['check', path]);
    const findings = tool.output.map((l) => l.replace(path + ': ', ''));
    tool.output.length = 0;
    tool.FS.unlink(path);
    if (code !== 0) return { name, refused: findingsReport(name, findings) };
    return { name, bytes };
  }

  // Files that would replace others: asked first, by the suite's names. The
  // ones to add stay in checked; a message for each one kept back.
  async function askToReplace(checked, messages) {
    const present = await underLock(false, (copy) => copy.FS.readdir(FOLDER));
    const replaced = checked.filter(({ name }) =>
      present.some((n) => n.toUpperCase() === name.toUpperCase()));
    if (replaced.length && !await ask('Replace ' + replaced.map((f) => f.name).join(', ') +
        ' in ' + folder.where() + ' with the uploaded file' + (replaced.length > 1 ? 's' : '') + '?',
        'Replace', 'Keep the old')) {
      for (const f of replaced) messages.push(f.name + ' kept as it was; the upload was not added.');
      checked.splice(0, checked.length, ...checked.filter((f) => !replaced.includes(f)));
    }
  }

  // An upload is checked by the data tool first; only a sound file goes in,
  // and only that file changes: the folder is read afresh under the lock.
  async function upload(chosen) {
    const checked = [];
    const messages = [];
    let damaged = false;
    for (const file of chosen) {
      const result = await checkUpload(file);
      if (result.refused) {
        damaged = true;
        messages.push(result.refused);
      } else {
        checked.push(result);
      }
    }
    if (checked.length) await askToReplace(checked, messages);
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
    await list();
    showMessage(messages.join('\n'), damaged);
  }

  // The panel's buttons: upload, download all, and the question's answers.
  function build() {
    $('upload').addEventListener('change', (event) => {
      const chosen = Array.from(event.target.files);
      event.target.value = '';
      upload(chosen).catch((e) => showMessage('The upload failed: ' + e, true));
    });
    $('upload-button').onclick = () => $('upload').click();
    $('download-all').onclick = () => downloadAll().catch((e) =>
      showMessage('The zip could not be made: ' + e.message, true));
    const failed = (e) => showMessage((e && e.message) || String(e), true);
    $('place-choose').onclick = () => chooseFolder().catch(failed);
    $('place-allow').onclick = () => allowFolder().catch(failed);
    $('place-leave').onclick = () => leaveFolder().catch(failed);
    showPlace();
    $('confirm-yes').onclick = () => answer && answer(true);
    $('confirm-no').onclick = () => answer && answer(false);
    $('confirm').addEventListener('keydown', (event) => {
      if (event.key === 'Escape' && answer) answer(false);
    });
  }

  return Object.assign(files, { build, open, list, showStorage, showMessage, saveBytes });
})();
