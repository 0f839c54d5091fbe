// The page's lessons, the parts that need no game: the lesson an address names (?lesson=URL),
// fetched only once the player has said yes to its host and cut off while it streams once it is
// larger than a lesson may be; the names the lesson files are handed to the game under; and the
// lessons the player chose to keep, in IndexedDB, read back at the next visit. The game itself
// reads and checks each lesson (app/browser/page_lessons.hpp); nothing here judges one.
//
// A plain script in the page (window.QuillonLessons) and a module under node, for its tests.
(function (root, factory) {
  'use strict';
  if (typeof module === 'object' && module.exports) {
    module.exports = factory();
  } else {
    root.QuillonLessons = factory();
  }
})(typeof self !== 'undefined' ? self : this, function () {
  'use strict';

  var kMaxLessonBytes = 1024 * 1024; // the largest lesson file the game reads
  var kLongestName = 120;            // characters of a lesson file's name kept
  var kDatabase = 'quillon-lessons';
  var kStore = 'lessons';            // one entry a file: { name, bytes }

  function shown(text) {
    return JSON.stringify(text.length > 80 ? text.slice(0, 80) + '...' : text);
  }

  /// The lesson the page's query names, resolved against the page's address:
  /// { url, host, sameOrigin }, { error } when it cannot be fetched, or null when there is none.
  function lessonAddress(search, pageHref) {
    var value = new URLSearchParams(search).get('lesson');
    if (value === null) {
      return null;
    }
    var url;
    try {
      url = new URL(value, pageHref);
    } catch (e) {
      return { error: 'The lesson address ' + shown(value) + ' is not an address.' };
    }
    if (url.protocol !== 'https:' && url.protocol !== 'http:') {
      return { error: 'A lesson is fetched over http or https, not ' + shown(url.protocol) + '.' };
    }
    return { url: url.href, host: url.host, sameOrigin: url.origin === new URL(pageHref).origin };
  }

  /// The page's query without its lesson, as the game's settings read it (the game knows no
  /// "lesson" setting). The other pairs stay as they were written.
  function gameQuery(search) {
    return search.replace(/^\?/, '').split('&').filter(function (pair) {
      var key = pair.split('=')[0];
      try {
        key = decodeURIComponent(key.replace(/\+/g, ' '));
      } catch (e) {
        return true; // the game says what is wrong with it
      }
      return key !== 'lesson';
    }).join('&');
  }

  /// A name a lesson file can be handed to the game under: its last part, without control
  /// characters, at most kLongestName characters with its ending kept.
  function fileName(name) {
    var base = String(name).split(/[/\\]/).pop().replace(/[\u0000-\u001f\u007f]/g, '');
    if (base === '' || base === '.' || base === '..') {
      return 'lesson.toml';
    }
    if (base.length > kLongestName) {
      var dot = base.lastIndexOf('.');
      var ending = dot > 0 && base.length - dot <= 8 ? base.slice(dot) : '';
      base = base.slice(0, kLongestName - ending.length) + ending;
    }
    return base;
  }

  /// The name of the lesson file at `url`: its path's last part.
  function nameFromAddress(url) {
    var last = new URL(url).pathname.split('/').pop();
    try {
      last = decodeURIComponent(last);
    } catch (e) {
      // kept as written
    }
    return fileName(last);
  }

  function tooLarge(host, limit) {
    var error = new Error('The lesson at ' + host + ' is larger than ' + limit / (1024 * 1024) +
                          ' MiB, the most a lesson may be: it was not opened.');
    error.tooLarge = true;
    return error;
  }

  /// The bytes of `response`'s body, read as they stream in; past `limit` bytes the reading
  /// stops, `abort()` is called and the promise fails with a message naming `host`.
  async function readCapped(response, limit, host, abort) {
    var declared = Number(response.headers && response.headers.get('content-length'));
    if (declared > limit) {
      abort();
      throw tooLarge(host, limit);
    }
    var reader = response.body.getReader();
    var chunks = [];
    var total = 0;
    for (;;) {
      var step = await reader.read();
      if (step.done) {
        break;
      }
      total += step.value.length;
      if (total > limit) {
        reader.cancel().catch(function () {});
        abort();
        throw tooLarge(host, limit);
      }
      chunks.push(step.value);
    }
    var bytes = new Uint8Array(total);
    var at = 0;
    chunks.forEach(function (c) {
      bytes.set(c, at);
      at += c.length;
    });
    return bytes;
  }

  /// Fetches the lesson at `address` (from lessonAddress) with `fetchFn`: its bytes, at most
  /// `limit`. No cookies go with it; another host must send CORS headers.
  async function fetchLesson(fetchFn, address, limit) {
    var controller = new AbortController();
    var response;
    try {
      response = await fetchFn(address.url, { signal: controller.signal, credentials: 'omit', mode: 'cors' });
    } catch (e) {
      throw new Error('The lesson at ' + address.host + ' could not be fetched' +
                      (address.sameOrigin ? '' : ' (its host may not allow this page to read it)') + '.');
    }
    if (!response.ok) {
      controller.abort();
      throw new Error('The lesson at ' + address.host + ' could not be fetched: the answer was ' +
                      response.status + '.');
    }
    return readCapped(response, limit === undefined ? kMaxLessonBytes : limit, address.host,
                      function () { controller.abort(); });
  }

  /// What the game said of a lesson (quillon_open_lesson's answer), in words for the player.
  function describeOpened(answer, name) {
    if (answer.problems.length > 0) {
      return name + ' was not opened:\n' + answer.problems.join('\n');
    }
    return 'Opened "' + answer.title + '", ' + answer.questions + ' questions: find it under More lessons.';
  }

  function request(r) {
    return new Promise(function (resolve, reject) {
      r.onsuccess = function () { resolve(r.result); };
      r.onerror = function () { reject(r.error); };
    });
  }

  function openDatabase(idb) {
    var r = idb.open(kDatabase, 1);
    r.onupgradeneeded = function () {
      r.result.createObjectStore(kStore, { keyPath: 'name' });
    };
    return request(r);
  }

  /// Keeps a lesson file in `idb` (the page's indexedDB) under its name, replacing one of the
  /// same name.
  async function keepLesson(idb, name, bytes) {
    var db = await openDatabase(idb);
    try {
      await request(db.transaction(kStore, 'readwrite').objectStore(kStore).put({ name: name, bytes: bytes }));
    } finally {
      db.close();
    }
  }

  /// The lessons kept in `idb`: [{ name, bytes }] in name order; none when it cannot be read.
  async function keptLessons(idb) {
    if (!idb) {
      return [];
    }
    var db = await openDatabase(idb);
    try {
      return await request(db.transaction(kStore, 'readonly').objectStore(kStore).getAll());
    } finally {
      db.close();
    }
  }

  return {
    kMaxLessonBytes: kMaxLessonBytes,
    lessonAddress: lessonAddress,
    gameQuery: gameQuery,
    fileName: fileName,
    nameFromAddress: nameFromAddress,
    readCapped: readCapped,
    fetchLesson: fetchLesson,
    describeOpened: describeOpened,
    keepLesson: keepLesson,
    keptLessons: keptLessons,
  };
});
