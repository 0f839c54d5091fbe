// Before the game starts: the lessons the player kept on this device (the page reads them from
// IndexedDB and hands them over as Module.quillonKeptLessons, a promise of [{name, bytes}]) are
// written into the lesson folder the game reads at its start (app/browser/page_lessons.hpp), and
// main() waits for them, at most kLimitMs. Module.quillonOpenLesson(name, bytes) hands the
// running game a lesson opened later and answers what its check said.
(function () {
  var kLimitMs = 5000;
  var folder = '/quillon-lessons';
  Module['preRun'] = [].concat(Module['preRun'] || [], function () {
    FS.mkdir(folder);
    var kept = Module['quillonKeptLessons'];
    if (!kept) {
      return;
    }
    var waiting = true;
    function done() {
      if (waiting) {
        waiting = false;
        removeRunDependency('quillon-lessons');
      }
    }
    addRunDependency('quillon-lessons');
    setTimeout(done, kLimitMs);
    Promise.resolve(kept).then(function (list) {
      if (!waiting) {
        return;
      }
      list.forEach(function (lesson) {
        try {
          FS.writeFile(folder + '/' + lesson.name, lesson.bytes);
        } catch (error) {
          console.warn('quillon: the kept lesson ' + lesson.name + ' could not be handed over: ' + error);
        }
      });
    }).catch(function (error) {
      console.warn('quillon: the kept lessons could not be read: ' + error);
    }).then(done);
  });
  Module['quillonOpenLesson'] = function (name, bytes) {
    var file = folder + '/' + name;
    FS.writeFile(file, bytes);
    var answer = JSON.parse(ccall('quillon_open_lesson', 'string', ['string'], [file]));
    if (answer.problems.length > 0) {
      FS.unlink(file); // not offered: not read again
    }
    return answer;
  };
})();
