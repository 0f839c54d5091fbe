// Before the game starts: the folder the preferences live in is mounted on IndexedDB and
// filled from it, and main() waits until that is done (a run dependency), so the game reads
// what was saved on the last visit. Saves copy the folder back (app/browser/browser_services.cpp).
// What went wrong is left for the store to say: quillonPrefsLoadError, or quillonPrefsMounted
// never set.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  var folder = '/quillon-data';
  try {
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
  } catch (error) {
    return;
  }
  Module['quillonPrefsMounted'] = true;
  Module['quillonPrefsLoadError'] = '';
  addRunDependency('quillon-prefs');
  try {
    FS.syncfs(true, function (error) {
      if (error) {
        Module['quillonPrefsLoadError'] = String((error && error.message) || error || 'failed');
      }
      removeRunDependency('quillon-prefs');
    });
  } catch (error) {
    Module['quillonPrefsLoadError'] = String((error && error.message) || error);
    removeRunDependency('quillon-prefs');
  }
});
