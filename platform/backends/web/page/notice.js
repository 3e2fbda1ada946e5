// A message where the user is, over a running program as over the start
// screen (the file panel, where the folder's problems were said, is out of
// sight while a program runs): a change the browser did not keep, and a new
// version of the site (update.js). It takes no focus, so that the keys stay
// the program's.
'use strict';
window.SuiteNotice = (function () {
  const $ = (id) => document.getElementById(id);
  const folder = window.SuiteFolder;
  const notice = { shown: '' };  // the text shown now ('' for none), for the page's tests

  // action: { label, run } for a button beside the text (optional).
  function show(text, action) {
    notice.shown = text;
    $('notice-text').textContent = text;
    const button = $('notice-action');
    button.hidden = !action;
    if (action) {
      button.textContent = action.label;
      button.onclick = action.run;
    }
    $('notice').hidden = false;
  }
  function hide() {
    notice.shown = '';
    $('notice').hidden = true;
  }
  $('notice-close').onclick = hide;

  // What the user is to know of a change the browser refused, and do about it.
  function problemText(text, error) {
    if (folder.givenUp)
      return 'This tab no longer keeps files: the page was opened in a newer version in ' +
             'another tab. What a program saves here now is not kept: reload this tab.';
    if (error && error.name === 'QuotaExceededError')
      return text + ' The browser\'s storage for this site is full: download what you want to ' +
             'keep, delete files you do not need, and save again.';
    return text + (error && error.message ? ' (' + error.message + ')' : '');
  }
  const inPanel = folder.onProblem;  // the file panel's message, set by files.js
  folder.onProblem = (text, error) => {
    inPanel(text, error);
    show(problemText(text, error),
         folder.givenUp ? { label: 'Reload', run: () => location.reload() } : null);
  };

  // A change of a file on disk that another program or a sync tool had
  // changed meanwhile: kept beside it, for a merge.
  folder.onAside = (name, copy) => {
    const text = 'The change to ' + name + ' was saved beside it as ' + copy + ': ' + name +
        ' had changed in the folder meanwhile (a desktop program or a sync tool). ' +
        (/^hanzi\.txt$/i.test(name) || !/\.(shu|txt)$/i.test(name)
          ? '"cardtool merge ' + name + '" folds the copy in.'
          : 'Keep the one you want and delete the other.');
    inPanel(text, null);
    show(text, null);
  };

  notice.show = show;
  notice.hide = hide;
  return notice;
})();
