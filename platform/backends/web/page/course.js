// The ready course of the 1,000 commonest words: an entry on the start screen
// that starts TIBREN's review on it (tibren --course --review, as the
// desktop's launcher does), in a folder of the page's own (/course), apart
// from the folder of the starter data. Every start of the entry first copies
// into that folder the course's files it lacks (the files beside the page in
// course/), so that the review logs, which live beside the lessons, are
// never touched; the course's licences are linked under the entry, and the
// file panel downloads the course's folder, the answers with it, as a zip.
'use strict';
window.SuiteCourse = (function () {
  const FOLDER = '/course';
  const SITE = 'course/';
  const folder = window.SuiteFolder;
  const load = window.SuiteLoad;
  const $ = (id) => document.getElementById(id);

  const course = {
    copy: null,  // the page's copy of the course's folder
    // The entry as a program of the start screen: TIBREN in the course's folder.
    entry: {
      name: 'TIBREN', file: 'tibren', speaks: true, args: ['--course', '--review'],
      ownFolder: true, prepare: () => course.fill(),
    },
  };

  // The course's files that its folder lacks, fetched and put in; the files
  // it has (a lesson, a log) stay as they are. The number of files put in.
  course.fill = async function () {
    if (!course.copy) course.copy = folder.copy(folder.plainFS(), FOLDER);
    await folder.open();
    const names = await (await load.fetchOk(SITE + 'index.json')).json();
    return course.copy.under(true, async (copy) => {
      const lacking = names.filter((name) => !copy.FS.analyzePath(FOLDER + '/' + name).exists);
      const fetched = await Promise.all(lacking.map(async (name) =>
        [name, new Uint8Array(await (await load.fetchOk(SITE + name)).arrayBuffer())]));
      for (const [name, bytes] of fetched) copy.FS.writeFile(FOLDER + '/' + name, bytes);
      return fetched.length;
    });
  };

  // The entry under the programs, once the site is known to have the course
  // (a site built without the open data has none).
  course.build = async function (start) {
    if (!await load.has(SITE + 'index.json')) return false;
    const button = document.createElement('button');
    button.type = 'button';
    button.id = 'run-course';
    const b = document.createElement('b');
    b.textContent = 'TIBREN (1,000 words)';
    button.append(b, ' the 1,000 commonest words as one daily review across their lessons, ' +
                  'your answers remembered');
    button.onclick = () => start(course.entry);
    const licence = document.createElement('p');
    licence.id = 'course-licence';
    licence.className = 'course-licence';
    const link = document.createElement('a');
    link.href = SITE + 'LICENCE.TXT';
    link.textContent = 'where its words and characters come from, and their licences';
    licence.append('The ready course is made from open data: ', link, '.');
    $('programs').append(button, licence);
    const download = document.createElement('button');
    download.type = 'button';
    download.id = 'download-course';
    download.textContent = 'Download the ready course with your answers (zip)';
    download.onclick = () => downloadCourse().catch((e) =>
      window.SuiteFiles.showMessage('The zip could not be made: ' + e.message, true));
    $('download-all').after(' ', download);
    return true;
  };

  // The course's folder as it is now, in one zip: what the desktop keeps in
  // its course folder (~/.local/share/flashcards-course).
  async function downloadCourse() {
    if (!course.copy) course.copy = folder.copy(folder.plainFS(), FOLDER);
    const found = await course.copy.under(false, (copy) => Array.from(copy.files().entries())
      .filter(([name]) => !name.startsWith('.')).map(([name, file]) => ({ name, bytes: file.bytes })));
    if (found.length === 0) {
      window.SuiteFiles.showMessage('The ready course has not been started in this browser yet.', false);
      return;
    }
    found.sort((a, b) => (a.name < b.name ? -1 : a.name > b.name ? 1 : 0));
    const blob = await window.SuiteZip.zip(found);
    const name = 'flashcards-course-' + new Date().toISOString().slice(0, 10) + '.zip';
    window.SuiteFiles.saveBytes(blob, name, 'application/zip');
    window.SuiteFiles.showMessage(found.length + ' files of the ready course in ' + name + ' (' +
                                  blob.size.toLocaleString('en') + ' bytes).', false);
  }

  return course;
})();
