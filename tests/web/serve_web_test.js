// scripts/serve-web: what it serves, with which types, and what it never serves: nothing
// outside its folder, however the path is spelt or linked. Each test starts the server on a
// free loopback port over a small folder made for it, and stops it.
'use strict';

const { after, test } = require('node:test');
const assert = require('node:assert');
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const SERVE = process.env.QUILLON_SERVE_WEB || path.join(__dirname, '..', '..', 'scripts', 'serve-web');

const made = [];
after(() => made.forEach((top) => fs.rmSync(top, { recursive: true, force: true })));

/// A site folder beside a secret one, with links into and out of the site.
function fixture() {
  const top = fs.mkdtempSync(path.join(os.tmpdir(), 'serve-web-'));
  made.push(top);
  const site = path.join(top, 'site');
  fs.mkdirSync(path.join(site, 'icons'), { recursive: true });
  fs.mkdirSync(path.join(site, 'sub'));
  fs.mkdirSync(path.join(top, 'secret'));
  fs.writeFileSync(path.join(site, 'index.html'), '<!doctype html>home');
  fs.writeFileSync(path.join(site, 'quillon.js'), 'js');
  fs.writeFileSync(path.join(site, 'quillon.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  fs.writeFileSync(path.join(site, 'manifest.webmanifest'), '{}');
  fs.writeFileSync(path.join(site, 'icons', 'icon-192.png'), 'png');
  fs.writeFileSync(path.join(site, 'sub', 'index.html'), 'sub home');
  fs.writeFileSync(path.join(top, 'secret', 'key.txt'), 'SECRET');
  fs.writeFileSync(path.join(top, 'site-secret.txt'), 'SECRET'); // a name that begins like the site's
  fs.symlinkSync(path.join(top, 'secret'), path.join(site, 'out')); // a folder out of the site
  fs.symlinkSync(path.join(top, 'secret', 'key.txt'), path.join(site, 'key.txt')); // a file out
  fs.symlinkSync(path.join(site, 'quillon.js'), path.join(site, 'alias.js')); // a link inside
  return { top, site };
}

/// Starts the server; resolves with its address (the first line it prints) and the process.
function start(args) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [SERVE, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    let err = '';
    child.stdout.on('data', (d) => {
      out += d;
      const newline = out.indexOf('\n');
      if (newline >= 0) {
        resolve({ child, address: out.slice(0, newline) });
      }
    });
    child.stderr.on('data', (d) => { err += d; });
    child.on('exit', (code) => reject(new Error(`serve-web exited ${code}: ${err}`)));
  });
}

function stop(child) {
  return new Promise((resolve) => {
    child.removeAllListeners('exit');
    child.on('exit', (code, signal) => resolve({ code, signal }));
    child.kill('SIGTERM');
  });
}

/// A GET of a raw path, sent as it stands (no client-side normalising).
function get(address, rawPath) {
  const url = new URL(address);
  return new Promise((resolve, reject) => {
    const request = http.request({ host: url.hostname, port: url.port, path: rawPath, method: 'GET' }, (response) => {
      let body = '';
      response.on('data', (d) => { body += d; });
      response.on('end', () => resolve({ status: response.statusCode, type: response.headers['content-type'], body }));
    });
    request.on('error', reject);
    request.end();
  });
}

test('the first line is the loopback address, and the site is served with its types', async () => {
  const { site } = fixture();
  const { child, address } = await start(['--port', '0', site]);
  try {
    assert.match(address, /^http:\/\/127\.0\.0\.1:[1-9][0-9]*\/$/);
    const cases = [
      ['/', 200, 'text/html', '<!doctype html>home'],
      ['/index.html?seed=7', 200, 'text/html', '<!doctype html>home'],
      ['/quillon.js', 200, 'text/javascript', 'js'],
      ['/quillon.wasm', 200, 'application/wasm', null],
      ['/manifest.webmanifest', 200, 'application/manifest+json', '{}'],
      ['/icons/icon-192.png', 200, 'image/png', 'png'],
      ['/sub/', 200, 'text/html', 'sub home'],
      ['/alias.js', 200, 'text/javascript', 'js'], // a link that stays inside is followed
      ['/icons/%69con-192.png', 200, 'image/png', 'png'], // escapes are decoded
      ['/missing.js', 404, null, null],
      ['/index.html/', 404, null, null], // a trailing slash names a folder, and a file is none
      ['/quillon.js/', 404, null, null],
      ['/sub/index.html/', 404, null, null],
      ['/icons/icon-192.png/.', 404, null, null],
    ];
    for (const [p, status, type, body] of cases) {
      const r = await get(address, p);
      assert.strictEqual(r.status, status, p);
      if (type) assert.ok(r.type.startsWith(type), `${p}: ${r.type}`);
      if (body !== null) assert.strictEqual(r.body, body, p);
    }
  } finally {
    await stop(child);
  }
});

test('nothing outside the folder is served, however the path is written', async () => {
  const { site } = fixture();
  const { child, address } = await start([site]);
  try {
    const ways = [
      '/../secret/key.txt',
      '/../site-secret.txt',
      '/%2e%2e/secret/key.txt',
      '/%2E%2E%2Fsecret%2Fkey.txt',
      '/..%2fsecret%2fkey.txt',
      '/icons/../../secret/key.txt',
      '/icons/%2e%2e/%2e%2e/secret/key.txt',
      '/..%5csecret%5ckey.txt',
      '/%252e%252e/secret/key.txt', // encoded twice: decoded once, it is a name, not a way up
      '/out/key.txt', // a link to a folder outside
      '/key.txt', // a link to a file outside
      '/index.html%00.js',
      '/%zz',
    ];
    for (const p of ways) {
      const r = await get(address, p);
      assert.notStrictEqual(r.status, 200, p);
      assert.ok(!r.body.includes('SECRET'), `${p} gave the secret`);
    }
  } finally {
    await stop(child);
  }
});

test('files renamed and removed while they are asked for: each request is answered, the server stays up', async () => {
  const { site } = fixture();
  fs.writeFileSync(path.join(site, 'page.txt'), 'the whole page');
  fs.mkdirSync(path.join(site, 'room'));
  fs.writeFileSync(path.join(site, 'room', 'index.html'), 'the room');
  const { child, address } = await start([site]);
  let exited = null;
  child.on('exit', (code, signal) => { exited = { code, signal }; });
  // Another process renames a file and a folder back and forth a bounded number of times, so
  // each vanishes between any two of the server's checks.
  const renames = 100000;
  const renamer = spawn(process.execPath, ['-e', `
    const fs = require('fs');
    const [site, count] = [process.argv[1], Number(process.argv[2])];
    const swap = (a, b) => { try { fs.renameSync(site + a, site + b); } catch {} };
    for (let i = 0; i < count; i++) {
      swap('/page.txt', '/page.old'); swap('/room', '/room.old');
      swap('/page.old', '/page.txt'); swap('/room.old', '/room');
    }`, site, String(renames)], { stdio: 'ignore' });
  const renaming = new Promise((resolve) => renamer.on('exit', resolve));
  let renamerDone = false;
  renaming.then(() => { renamerDone = true; });
  const seen = new Map();
  try {
    for (let round = 0; round < 1000 && !renamerDone && exited === null; round++) {
      const answers = await Promise.all(['/page.txt', '/room/', '/page.txt', '/room/'].map((p) =>
        get(address, p).then((r) => ({ p, ...r }), (error) => ({ p, error }))));
      for (const a of answers) {
        assert.strictEqual(a.error, undefined, `${a.p}: ${a.error} (server: ${JSON.stringify(exited)})`);
        const whole = a.p === '/page.txt' ? 'the whole page' : 'the room';
        assert.ok(a.status === 404 || (a.status === 200 && a.body === whole), `${a.p}: ${a.status} ${a.body}`);
        seen.set(a.status, (seen.get(a.status) || 0) + 1);
      }
    }
    assert.strictEqual(exited, null, 'the server exited');
    assert.ok(seen.get(200) > 0 && seen.get(404) > 0, `the race was not met: ${JSON.stringify([...seen])}`);
    assert.strictEqual((await get(address, '/')).status, 200);
  } finally {
    renamer.kill();
    await renaming;
    if (exited === null) {
      await stop(child);
    }
  }
});

test('it answers GET and HEAD only, and ends cleanly on SIGTERM and SIGINT', async () => {
  const { site } = fixture();
  for (const signal of ['SIGTERM', 'SIGINT']) {
    const { child, address } = await start([site]);
    const url = new URL(address);
    const status = await new Promise((resolve, reject) => {
      const r = http.request({ host: url.hostname, port: url.port, path: '/', method: 'POST' }, (res) => {
        res.resume();
        resolve(res.statusCode);
      });
      r.on('error', reject);
      r.end('x');
    });
    assert.strictEqual(status, 405);
    child.removeAllListeners('exit');
    const ended = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
    child.kill(signal);
    assert.strictEqual(await ended, 0, signal);
  }
});

test('a bad port or folder is one line and status 2', async () => {
  const { top } = fixture();
  for (const args of [['--port', 'eighty'], ['--port', '70000'], ['--port'], [path.join(top, 'nowhere')], ['a', 'b']]) {
    const child = spawn(process.execPath, [SERVE, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let err = '';
    child.stderr.on('data', (d) => { err += d; });
    const code = await new Promise((resolve) => child.on('exit', resolve));
    assert.strictEqual(code, 2, args.join(' '));
    assert.match(err, /^serve-web: /, args.join(' '));
  }
});

/// A GET with request headers: { status, headers, body (a Buffer) }.
function getWith(address, rawPath, headers) {
  const url = new URL(address);
  return new Promise((resolve, reject) => {
    const request = http.request({ host: url.hostname, port: url.port, path: rawPath, method: 'GET', headers }, (response) => {
      const parts = [];
      response.on('data', (d) => parts.push(d));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(parts) }));
    });
    request.on('error', reject);
    request.end();
  });
}

test('a compressed form beside a file goes to a browser that takes it, brotli first', async () => {
  const zlib = require('node:zlib');
  const { top, site } = fixture();
  const page = Buffer.from('the game '.repeat(200));
  const write = (name, bytes) => fs.writeFileSync(path.join(site, name), bytes);
  write('quillon.wasm', page);
  write('quillon.wasm.br', zlib.brotliCompressSync(page));
  write('quillon.wasm.gz', zlib.gzipSync(page));
  write('quillon.js', page);
  write('quillon.js.gz', zlib.gzipSync(page)); // no brotli form of this one
  write('page.js', page);
  write('page.js.br', zlib.brotliCompressSync(Buffer.from('an older page')));
  const past = new Date(Date.now() - 60000);
  fs.utimesSync(path.join(site, 'page.js.br'), past, past); // a form older than its file
  fs.writeFileSync(path.join(top, 'secret', 'index.html.br'), zlib.brotliCompressSync(Buffer.from('SECRET')));
  fs.symlinkSync(path.join(top, 'secret', 'index.html.br'), path.join(site, 'index.html.br')); // a form out of the site
  const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync };
  const { child, address } = await start([site]);
  try {
    const rows = [
      { name: 'no Accept-Encoding', path: '/quillon.wasm', accept: undefined, coding: null },
      { name: "a browser's usual header", path: '/quillon.wasm', accept: 'gzip, deflate, br', coding: 'br' },
      { name: 'gzip only', path: '/quillon.wasm', accept: 'gzip', coding: 'gzip' },
      { name: 'brotli refused with q=0', path: '/quillon.wasm', accept: 'br;q=0, gzip;q=0.5', coding: 'gzip' },
      { name: 'any coding', path: '/quillon.wasm', accept: '*', coding: 'br' },
      { name: 'codings spelt in capitals', path: '/quillon.wasm', accept: 'GZIP', coding: 'gzip' },
      { name: 'identity only', path: '/quillon.wasm', accept: 'identity', coding: null },
      { name: 'everything refused', path: '/quillon.wasm', accept: '*;q=0', coding: null },
      { name: 'brotli asked, only gzip there', path: '/quillon.js', accept: 'br, gzip', coding: 'gzip' },
      { name: 'brotli asked, only gzip there, gzip not taken', path: '/quillon.js', accept: 'br', coding: null },
      { name: 'a form older than its file', path: '/page.js', accept: 'br', coding: null },
      { name: 'a form that links out of the site', path: '/', accept: 'br', coding: null },
    ];
    for (const row of rows) {
      const r = await getWith(address, row.path, row.accept === undefined ? {} : { 'Accept-Encoding': row.accept });
      assert.strictEqual(r.status, 200, row.name);
      assert.strictEqual(r.headers.vary, 'Accept-Encoding', row.name);
      assert.strictEqual(r.headers['content-encoding'], row.coding ?? undefined, row.name);
      assert.strictEqual(Number(r.headers['content-length']), r.body.length, row.name);
      const body = row.coding === null ? r.body : decode[row.coding](r.body);
      assert.ok(!body.includes('SECRET'), `${row.name}: the secret`);
      if (row.path !== '/') {
        assert.ok(body.equals(page), `${row.name}: the body is not the file`);
        assert.ok(r.headers['content-type'].startsWith(row.path.endsWith('.wasm') ? 'application/wasm' : 'text/javascript'), row.name);
      }
    }
  } finally {
    await stop(child);
  }
});
