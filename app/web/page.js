// The page around the game (quillon.js, built from app/browser/page_main.cpp): the canvas the game
// draws on, the tap that starts the sound, the pause when the page is hidden or a phone is
// held upright, the service worker that keeps the site for offline visits, the teacher's lessons
// (opened from a file, or from the address's ?lesson= once the player has said yes to its host;
// kept in IndexedDB when the player asks), and window.quillon, what a test or a curious player
// can read of the running game. Every text of a lesson goes into the page as text, never as
// markup.
(function () {
  'use strict';

  var canvas = document.getElementById('canvas');
  var tapToStart = document.getElementById('tap-to-start');
  var message = document.getElementById('message');
  var upright = window.matchMedia('(orientation: portrait) and (pointer: coarse)');
  var running = false; // main() has started: the game's functions may be called
  var started = false; // the player has tapped once: sound may play

  function audioContext() {
    return (window.Module && Module.SDL2 && Module.SDL2.audioContext) || null;
  }

  function call(name, type, args) {
    return running ? Module.ccall(name, type, args.map(function (a) { return typeof a; }), args) : null;
  }

  function showMessage(text) {
    message.textContent = text;
    message.hidden = false;
    setTimeout(function () { message.hidden = true; }, 12000);
  }

  var resolveReady;
  var quillon = {
    ready: new Promise(function (resolve) { resolveReady = resolve; }),
    firstPicture: undefined,
    audioState: function () {
      var context = audioContext();
      return context ? context.state : 'none';
    },
    journal: function () {
      var text = call('quillon_journal', 'string', []) || '';
      return text === '' ? [] : text.slice(0, -1).split('\n');
    },
    targets: function () {
      return JSON.parse(call('quillon_targets', 'string', []) || '[]');
    },
    frames: function () {
      return call('quillon_frames', 'number', []) || 0;
    },
  };

  // The game sleeps while nobody can see it: the page hidden, or a phone held upright.
  function away() {
    return document.hidden || upright.matches;
  }
  function awayChanged() {
    var hidden = away();
    call('quillon_set_hidden', null, [hidden ? 1 : 0]);
    var context = audioContext();
    if (context) {
      if (hidden) {
        context.suspend();
      } else if (started) {
        context.resume();
      }
    }
  }
  document.addEventListener('visibilitychange', awayChanged);
  if (upright.addEventListener) {
    upright.addEventListener('change', awayChanged);
  } else {
    upright.addListener(awayChanged);
  }
  window.addEventListener('pagehide', function () { call('quillon_save', null, []); });

  // The game's window is the viewport: turned, resized or moved to a screen of another
  // density, the canvas's backing store is its CSS size times the density, for a sharp picture.
  function resized() {
    call('quillon_resize', null, [Math.max(64, window.innerWidth | 0), Math.max(64, window.innerHeight | 0)]);
  }
  window.addEventListener('resize', resized);
  (function watchDensity() {
    var density = window.matchMedia('(resolution: ' + window.devicePixelRatio + 'dppx)');
    var changed = function () {
      resized();
      watchDensity();
    };
    if (density.addEventListener) {
      density.addEventListener('change', changed, { once: true });
    } else {
      density.addListener(changed);
    }
  })();

  // Browsers start sound only in answer to a gesture, and a touch counts as one when it ends,
  // not when it begins: the first tap's end makes (or wakes) the audio context the game's sound
  // then plays through. The tap itself, its beginning included, goes no further.
  function swallow(event) {
    event.preventDefault();
    event.stopPropagation();
  }
  function wake() {
    var context = audioContext();
    if (!context) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (Context) {
        Module.SDL2 = Module.SDL2 || {};
        context = Module.SDL2.audioContext = new Context();
      }
    }
    if (context && !away() && context.state !== 'running' && context.state !== 'closed') {
      context.resume();
    }
  }
  function start(event) {
    swallow(event);
    if (started) {
      return;
    }
    started = true;
    tapToStart.hidden = true;
    wake();
    canvas.focus();
  }
  ['pointerdown', 'touchstart', 'mousedown'].forEach(function (kind) {
    tapToStart.addEventListener(kind, swallow, { passive: false });
  });
  ['pointerup', 'touchend', 'mouseup', 'click'].forEach(function (kind) {
    tapToStart.addEventListener(kind, start, { passive: false });
  });
  // Should the browser still have refused (a resume it did not count as the gesture's), every
  // later tap in the game tries again; it does not stop the tap.
  ['pointerup', 'touchend', 'click', 'keydown'].forEach(function (kind) {
    document.addEventListener(kind, function () {
      if (started) {
        wake();
      }
    }, { capture: true, passive: true });
  });
  window.addEventListener('keydown', function (event) {
    if (!started) {
      start(event);
    }
  });

  // --- lessons

  var lessons = window.QuillonLessons;
  var lessonStatus = document.getElementById('lesson-status');
  var lessonFile = document.getElementById('lesson-file');
  var keepOpened = document.getElementById('lesson-keep-opened');
  var prompt = document.getElementById('lesson-prompt');
  var statusTimer;

  function showLessonStatus(text, bad) {
    lessonStatus.textContent = text;
    lessonStatus.classList.toggle('bad', !!bad);
    lessonStatus.hidden = false;
    clearTimeout(statusTimer);
    statusTimer = setTimeout(function () { lessonStatus.hidden = true; }, 15000);
  }
  document.addEventListener('pointerdown', function (event) {
    if (!lessonStatus.contains(event.target)) {
      lessonStatus.hidden = true;
    }
  }, { capture: true, passive: true });

  // The lesson bar is on show on the game's menus only: a lesson opened there rebuilds the
  // classroom, which would end a round, and the bar would hide what a round shows.
  var kMenuTargets = ['StartButton', 'MoreLessonsButton', 'LessonsBackButton'];
  var lessonBar = document.getElementById('lessons');
  quillon.ready.then(function () {
    setInterval(function () {
      lessonBar.hidden = !quillon.targets().some(function (t) { return kMenuTargets.indexOf(t.name) >= 0; });
    }, 300);
  });

  /// Hands the game a lesson file's bytes; keeps them on this device when `keep` and the game
  /// offers the lesson.
  function openLesson(name, bytes, keep) {
    return quillon.ready.then(function () {
      var fileName = lessons.fileName(name);
      var answer = Module.quillonOpenLesson(fileName, bytes);
      showLessonStatus(lessons.describeOpened(answer, fileName), answer.problems.length > 0);
      if (answer.problems.length === 0 && keep) {
        return lessons.keepLesson(indexedDB, fileName, bytes).catch(function (error) {
          showLessonStatus('"' + answer.title + '" is open, but it could not be kept on this device: ' + error, true);
        });
      }
    });
  }
  quillon.openLesson = openLesson;

  document.getElementById('open-lesson').addEventListener('click', function () {
    lessonFile.value = '';
    lessonFile.click();
  });
  lessonFile.addEventListener('change', function () {
    var file = lessonFile.files && lessonFile.files[0];
    if (!file) {
      return;
    }
    if (file.size > lessons.kMaxLessonBytes) {
      showLessonStatus(lessons.fileName(file.name) + ' was not opened: it is larger than 1 MiB, the most a lesson may be.', true);
      return;
    }
    file.arrayBuffer().then(function (buffer) {
      return openLesson(file.name, new Uint8Array(buffer), keepOpened.checked);
    }).catch(function (error) {
      showLessonStatus(lessons.fileName(file.name) + ' could not be read: ' + error, true);
    });
  });

  // A lesson the address names is asked about first, by its host, and fetched only on a yes.
  var address = lessons.lessonAddress(window.location.search, window.location.href);
  if (address && address.error) {
    showLessonStatus(address.error, true);
  } else if (address) {
    document.getElementById('lesson-prompt-host').textContent = address.host;
    prompt.hidden = false;
    document.getElementById('lesson-prompt-no').addEventListener('click', function () {
      prompt.hidden = true;
    });
    document.getElementById('lesson-prompt-yes').addEventListener('click', function () {
      prompt.hidden = true;
      var keep = document.getElementById('lesson-prompt-keep').checked;
      lessons.fetchLesson(fetch.bind(window), address).then(function (bytes) {
        return openLesson(lessons.nameFromAddress(address.url), bytes, keep);
      }).catch(function (error) {
        showLessonStatus(error.message || String(error), true);
      });
    });
  }

  window.Module = {
    canvas: canvas,
    arguments: [lessons.gameQuery(window.location.search)],
    quillonKeptLessons: lessons.keptLessons(window.indexedDB).catch(function (error) {
      console.warn('quillon: the kept lessons could not be read: ' + error);
      return [];
    }),
    print: function (text) { console.log(text); },
    printErr: function (text) { console.warn(text); },
    quillonMessage: showMessage,
    quillonFirstPicture: function () {
      quillon.firstPicture = performance.now();
      performance.mark('quillon-first-picture');
      resolveReady();
    },
    onRuntimeInitialized: function () {
      running = true;
      window.quillon = quillon;
      if (away()) {
        // Opened in a background tab or upright: the game starts paused once it runs.
        quillon.ready.then(awayChanged);
      }
    },
  };

  if ('serviceWorker' in navigator && window.isSecureContext) {
    window.addEventListener('load', function () {
      navigator.serviceWorker.register('sw.js').catch(function (error) {
        console.warn('quillon: the site is not kept for offline play: ' + error);
      });
    });
  }
})();
