// The page's lesson pieces (app/web/lessons.js) under node: which addresses are asked about and
// how they are named, the game's settings without the lesson, the names files are handed over
// under, and a fetch cut off as it streams past the limit, with the abort seen.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert');
const path = require('node:path');

const lessons = require(path.join(__dirname, '..', '..', 'app', 'web', 'lessons.js'));

const kPage = 'https://school.example/quillon/index.html?seed=3';

test('the address names the lesson and its host, or says why it cannot be fetched', () => {
  const cases = [
    { name: 'none', search: '?seed=3', want: null },
    { name: 'same origin, relative', search: '?lesson=lessons/planets.toml',
      want: { url: 'https://school.example/quillon/lessons/planets.toml', host: 'school.example', sameOrigin: true } },
    { name: 'another host with its port', search: '?lesson=' + encodeURIComponent('http://127.0.0.1:8123/a%20b.csv'),
      want: { url: 'http://127.0.0.1:8123/a%20b.csv', host: '127.0.0.1:8123', sameOrigin: false } },
    { name: 'a script address', search: '?lesson=' + encodeURIComponent('javascript:alert(1)'),
      want: { error: 'A lesson is fetched over http or https, not "javascript:".' } },
    { name: 'a data address', search: '?lesson=' + encodeURIComponent('data:text/plain,x'),
      want: { error: 'A lesson is fetched over http or https, not "data:".' } },
    { name: 'not an address', search: '?lesson=' + encodeURIComponent('http://[oops'),
      want: { error: 'The lesson address "http://[oops" is not an address.' } },
  ];
  for (const c of cases) {
    assert.deepStrictEqual(lessons.lessonAddress(c.search, kPage), c.want, c.name);
  }
});

test('the game is given the other settings as written, without the lesson', () => {
  const cases = [
    ['?seed=7&lesson=a.toml&mute=1', 'seed=7&mute=1'],
    ['?lesson=a.toml', ''],
    ['?l%65sson=a.toml&trace=1', 'trace=1'],
    ['?seed=banana&lessons=1', 'seed=banana&lessons=1'],
    ['?music_volume=0%2E5&bad=%zz', 'music_volume=0%2E5&bad=%zz'],
    ['', ''],
  ];
  for (const [search, want] of cases) {
    assert.strictEqual(lessons.gameQuery(search), want, search);
  }
});

test('a lesson file is handed over under its last part, tamed', () => {
  const cases = [
    ['the_planets.toml', 'the_planets.toml'],
    ['C:\\Users\\teacher\\My_lesson.csv', 'My_lesson.csv'],
    ['../../etc/passwd', 'passwd'],
    ['..', 'lesson.toml'],
    ['', 'lesson.toml'],
    ['tab\there\n.csv', 'tabhere.csv'],
    ['x'.repeat(300) + '.toml', 'x'.repeat(115) + '.toml'],
  ];
  for (const [name, want] of cases) {
    assert.strictEqual(lessons.fileName(name), want, JSON.stringify(name));
  }
  assert.strictEqual(lessons.nameFromAddress('http://h/les%20sons/More_capitals.csv?x=1'), 'More_capitals.csv');
  assert.strictEqual(lessons.nameFromAddress('http://h/'), 'lesson.toml');
});

/// A fetch that answers `chunks` as a stream, saying `length` as its Content-Length if given;
/// it counts what it was asked and what was aborted or read.
function fakeFetch(chunks, { status = 200, length } = {}) {
  const seen = { calls: [], aborted: false, pulled: 0 };
  const fetchFn = async (url, init) => {
    seen.calls.push({ url, init });
    init.signal.addEventListener('abort', () => { seen.aborted = true; });
    const body = new ReadableStream({
      pull(controller) {
        if (seen.pulled < chunks.length) {
          controller.enqueue(chunks[seen.pulled++]);
        } else {
          controller.close();
        }
      },
    }, { highWaterMark: 0 });
    const headers = new Headers(length === undefined ? {} : { 'content-length': String(length) });
    return { ok: status >= 200 && status < 300, status, headers, body };
  };
  return { fetchFn, seen };
}

const address = { url: 'http://127.0.0.1:9/big.toml', host: '127.0.0.1:9', sameOrigin: false };

test('a lesson within the limit comes whole, fetched without cookies', async () => {
  const { fetchFn, seen } = fakeFetch([new Uint8Array([1, 2, 3]), new Uint8Array([4, 5])]);
  const bytes = await lessons.fetchLesson(fetchFn, address, 5);
  assert.deepStrictEqual([...bytes], [1, 2, 3, 4, 5]);
  assert.strictEqual(seen.calls.length, 1);
  assert.strictEqual(seen.calls[0].init.credentials, 'omit');
  assert.strictEqual(seen.aborted, false);
});

test('a lesson past the limit is cut off while it streams, and the fetch aborted', async () => {
  const chunk = new Uint8Array(400);
  const { fetchFn, seen } = fakeFetch(Array(100).fill(chunk));
  await assert.rejects(lessons.fetchLesson(fetchFn, address, 1000), (e) => {
    assert.strictEqual(e.tooLarge, true);
    assert.match(e.message, /^The lesson at 127\.0\.0\.1:9 is larger than .* MiB, the most a lesson may be: it was not opened\.$/);
    return true;
  });
  assert.strictEqual(seen.aborted, true);
  assert.ok(seen.pulled <= 4, `read ${seen.pulled} chunks of 400 bytes for a limit of 1000`);
});

test('a declared length past the limit is refused before any of it is read', async () => {
  const { fetchFn, seen } = fakeFetch([new Uint8Array(10)], { length: 2 * 1024 * 1024 });
  await assert.rejects(lessons.fetchLesson(fetchFn, address), /larger than 1 MiB/);
  assert.strictEqual(seen.aborted, true);
  assert.strictEqual(seen.pulled, 0);
});

test('a refused or failed fetch says so with the host', async () => {
  const { fetchFn } = fakeFetch([], { status: 404 });
  await assert.rejects(lessons.fetchLesson(fetchFn, address), {
    message: 'The lesson at 127.0.0.1:9 could not be fetched: the answer was 404.' });
  const failing = async () => { throw new TypeError('Failed to fetch'); };
  await assert.rejects(lessons.fetchLesson(failing, address), {
    message: 'The lesson at 127.0.0.1:9 could not be fetched (its host may not allow this page to read it).' });
});

test('what the game said of a lesson, in words for the player', () => {
  assert.strictEqual(lessons.describeOpened({ title: '<b>Planets</b>', questions: 8, problems: [] }, 'p.toml'),
                     'Opened "<b>Planets</b>", 8 questions: find it under More lessons.');
  assert.strictEqual(lessons.describeOpened({ title: '', questions: 0, problems: ['/l/p.toml:1:1: a', '/l/p.toml:2:1: b'] }, 'p.toml'),
                     'p.toml was not opened:\n/l/p.toml:1:1: a\n/l/p.toml:2:1: b');
});
