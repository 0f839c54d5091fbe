// Before the game starts: the folder the preferences and the record live in (each file an
// IndexedDB entry of its own) is mounted on IndexedDB and filled from it, and main() waits until that is done (a run dependency), so the game reads
// what was saved on the last visit. Saves copy the folder back (app/browser/browser_services.cpp).
// What went wrong is left for the store to say: quillonPrefsLoadError, or quillonPrefsMounted
// never set and quillonPrefsUnmounted saying why. A browser without IndexedDB (some private
// windows) is found out first: asking IDBFS to use it there would end the whole program. Some of IndexedDB's failures end a load without a word: after kLimitMs the game
// starts anyway, with the load counted as failed.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  var kLimitMs = 5000;
  var folder = '/quillon-data';
  if (typeof indexedDB == 'undefined' || !indexedDB) {
    Module['quillonPrefsUnmounted'] = 'this browser gives the page no IndexedDB';
    return;
  }
  try {
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
  } catch (error) {
    Module['quillonPrefsUnmounted'] = String((error && error.message) || error);
    return;
  }
  Module['quillonPrefsMounted'] = true;
  Module['quillonPrefsLoadError'] = '';
  var waiting = true;
  function loaded(error) {
    if (!waiting) {
      return;
    }
    waiting = false;
    if (error) {
      Module['quillonPrefsLoadError'] = String((error && error.message) || error || 'failed');
    }
    removeRunDependency('quillon-prefs');
  }
  addRunDependency('quillon-prefs');
  setTimeout(function () {
    loaded('IndexedDB did not answer within ' + kLimitMs / 1000 + ' s');
  }, kLimitMs);
  try {
    FS.syncfs(true, loaded);
  } catch (error) {
    loaded(error || 'failed');
  }
});
