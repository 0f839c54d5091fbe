#!/usr/bin/env node
// The browser suite: the built site served on loopback and played in headless Chromium as a
// phone plays it. It starts the site server (scripts/serve-web) and Chromium itself, stops both
// itself, prints one line a case, then the figures, then "N passed, N failed" (exit 1 when any
// failed).
//
//   node tests/web/e2e.mjs [--site DIR] [--chromium PATH] [--server SCRIPT] [--shots DIR] [--only TEXT]
//
//   --site DIR       the built site (default build/web)
//   --chromium PATH  the browser (default /usr/bin/chromium); nothing is downloaded
//   --server SCRIPT  the site server (default scripts/serve-web)
//   --shots DIR      where the screenshots are written (default build/web-e2e)
//   --only TEXT      run only the cases whose name holds TEXT

import { existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { connect } from 'node:net';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { GamePage, firstPictures, kDesktopPortrait, kPhoneLandscape, kPhonePortrait, openGame } from './lib/page.mjs';
import { lessonCases, stopLessonHost } from './lib/lessons.mjs';
import { blank, decodePng, difference, variety } from './lib/picture.mjs';
import { childMemory, startChromium, startServer, stopAll } from './lib/processes.mjs';
import { kAnswers, kCharacter, playRound } from './lib/round.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

function parseArgs(argv) {
    const options = {
        site: join(root, 'build/web'),
        chromium: '/usr/bin/chromium',
        server: join(root, 'scripts/serve-web'),
        shots: join(root, 'build/web-e2e'),
        only: '',
    };
    for (let i = 0; i < argv.length; ++i) {
        const key = argv[i].replace(/^--/, '');
        if (!(key in options) || i + 1 >= argv.length) {
            console.error(`usage: node tests/web/e2e.mjs [--site DIR] [--chromium PATH] [--server SCRIPT] [--shots DIR] [--only TEXT]`);
            process.exit(2);
        }
        options[key] = key === 'only' ? argv[++i] : resolve(argv[++i]);
    }
    return options;
}

const options = parseArgs(process.argv.slice(2));

// Pictures of one round differ at least this much, 0 to 255 a channel, and a picture of the
// same still page twice differs less (the self-check holds the measure to both).
const kDifferent = 3;
// Frames a second the round should hold.
const kFramesGoal = 60;
// A frame rate "held" allows for a window that a 60 Hz clock splits unevenly.
const kFramesHeld = 58;

/// Things measured along the way, printed after the cases.
const figures = {};

function check(condition, message) {
    if (!condition) {
        throw new Error(message);
    }
}

const kib = (bytes) => `${(bytes / 1024).toFixed(0)} KiB`;
const mib = (bytes) => `${(bytes / (1024 * 1024)).toFixed(1)} MiB`;

// --- the site as served

/// A plain GET of `path`: { status, type (Content-Type without parameters), body }.
function rawGet(port, path) {
    return new Promise((resolvePromise, reject) => {
        const socket = connect(port, '127.0.0.1', () => {
            socket.write(`GET ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n`);
        });
        let data = Buffer.alloc(0);
        socket.on('data', (d) => { data = Buffer.concat([data, d]); });
        socket.on('end', () => {
            const text = data.toString('latin1');
            const status = Number(/^HTTP\/1\.[01] ([0-9]{3})/.exec(text)?.[1] ?? 0);
            const head = text.slice(0, text.indexOf('\r\n\r\n'));
            const type = /\r\ncontent-type:\s*([^\r\n;]+)/i.exec(head)?.[1]?.trim() ?? '';
            resolvePromise({ status, type, body: data.subarray(text.indexOf('\r\n\r\n') + 4) });
        });
        socket.on('error', reject);
        socket.setTimeout(10000, () => { socket.destroy(); reject(new Error(`GET ${path}: no answer in 10 s`)); });
    });
}

/// The built site, as served: every file the page and its service worker fetch, with the type a
/// browser needs (a wasm file compiles as it streams in only as application/wasm). How the
/// server refuses paths out of its folder is ctest's ServeWeb.
async function serverCase(site) {
    const types = [
        ['/', 'text/html'],
        ['/index.html', 'text/html'],
        ['/page.js', 'text/javascript'],
        ['/quillon.js', 'text/javascript'],
        ['/quillon.wasm', 'application/wasm'],
        ['/manifest.webmanifest', 'application/manifest+json'],
        ['/sw.js', 'text/javascript'],
        ['/icons/icon-192.png', 'image/png'],
    ];
    for (const [path, type] of types) {
        const r = await rawGet(site.port, path);
        check(r.status === 200, `GET ${path}: status ${r.status}, not 200`);
        check(r.type === type, `GET ${path}: Content-Type ${r.type || '(none)'}, not ${type}`);
    }
}

// --- pictures

/// Two pictures of one still page, and one of a blank page: the measures used on the game's
/// pictures must call the blank one blank and the two alike, or they prove nothing.
async function pictureCase(browser) {
    const context = await browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.setViewport(kPhoneLandscape);
        const still = '<body style="margin:0"><canvas id="c" style="width:100vw;height:100vh"></canvas><script>' +
            'const c=document.getElementById("c");c.width=innerWidth*devicePixelRatio;c.height=innerHeight*devicePixelRatio;' +
            'const g=c.getContext("2d");const s=c.width/844;g.scale(s,s);' +
            'const grad=g.createLinearGradient(0,0,844,390);grad.addColorStop(0,"#305080");grad.addColorStop(1,"#c08030");' +
            'g.fillStyle=grad;g.fillRect(0,0,844,390);g.fillStyle="#fff";g.font="40px sans-serif";g.fillText("What is 3 + 4?",200,120);' +
            'for(let i=0;i<5;i++){g.fillStyle=`hsl(${i*70},70%,50%)`;g.beginPath();g.arc(120+i*150,280,50,0,7);g.fill();}' +
            '</script></body>';
        const take = async () => decodePng(Buffer.from(await page.screenshot({ type: 'png' })));
        await page.setContent('<body style="margin:0;background:#1a1a1a"></body>');
        const empty = await take();
        // A letterbox around a view cleared to one colour: the picture of a game that draws nothing.
        await page.setContent('<body style="margin:0;background:#000"><div style="margin:0 auto;width:60vw;height:100vh;background:#6a8fc0"></div></body>');
        const cleared = await take();
        await page.setContent(still);
        const a = await take();
        const b = await take();
        check(blank(empty), `a blank page is not called blank (${JSON.stringify(variety(empty))})`);
        check(blank(cleared), `a letterboxed cleared view is not called blank (${JSON.stringify(variety(cleared))})`);
        check(!blank(a), `a drawn page is called blank (${JSON.stringify(variety(a))})`);
        check(difference(a, b) < kDifferent, `two pictures of one still page differ by ${difference(a, b).toFixed(2)}`);
        check(difference(a, empty) > kDifferent, `a drawn and a blank page differ by only ${difference(a, empty).toFixed(2)}`);
    } finally {
        await context.close();
    }
}

// --- the round

/// Frames a second over the samples [page ms, frames], leaving out every 1 s window that
/// overlaps one of `gaps` ([start, end] page ms: the screenshots, which stall the page).
function frameRates(samples, gaps) {
    if (samples.length < 2) {
        return null;
    }
    const first = samples[0];
    const last = samples[samples.length - 1];
    const mean = ((last[1] - first[1]) * 1000) / (last[0] - first[0]);
    let lowest = Infinity;
    let windows = 0;
    for (let i = 0, j = 0; i < samples.length; ++i) {
        while (j < samples.length && samples[j][0] - samples[i][0] < 1000) {
            ++j;
        }
        if (j >= samples.length) {
            break;
        }
        const [t0, f0] = samples[i];
        const [t1, f1] = samples[j];
        if (gaps.some(([s, e]) => s < t1 && e > t0)) {
            continue;
        }
        lowest = Math.min(lowest, ((f1 - f0) * 1000) / (t1 - t0));
        ++windows;
    }
    return { mean, lowest: windows > 0 ? lowest : null, windows, seconds: (last[0] - first[0]) / 1000 };
}

/// The page's memory: JS heap (CDP's own figures), wasm memory, and the resident memory of the
/// Chromium processes that draw it.
async function memoryOf(game, chromiumPid) {
    await game.session.send('Performance.enable');
    const { metrics } = await game.session.send('Performance.getMetrics');
    const metric = (name) => metrics.find((m) => m.name === name)?.value ?? null;
    const wasm = await game.evaluate(() => {
        const m = globalThis.Module;
        const buffer = m?.HEAPU8?.buffer ?? m?.wasmMemory?.buffer ?? globalThis.wasmMemory?.buffer;
        return buffer ? buffer.byteLength : null;
    });
    const processes = childMemory(chromiumPid);
    const largest = (type) => Math.max(0, ...processes.filter((p) => p.type === type).map((p) => p.rssKiB)) * 1024;
    return {
        jsUsed: metric('JSHeapUsedSize'),
        jsTotal: metric('JSHeapTotalSize'),
        wasm,
        renderer: largest('renderer'),
        gpu: largest('gpu-process'),
    };
}

/// What the round case leaves for the reload case: its page, with the character chosen.
let afterRound = null;

async function roundCase(browser, site, chromiumPid) {
    const game = await openGame(browser, `${site.url}?trace=1`, kPhoneLandscape);
    let kept = false;
    // Faults that do not stop the round are collected and failed on together at its end.
    const faults = [];
    let audioLate = null;
    const expect = (condition, message) => {
        if (!condition) {
            faults.push(message);
        }
    };
    try {
        await game.ready();
        const firstPicture = await game.evaluate(() => ({
            value: window.quillon.firstPicture,
            mark: performance.getEntriesByName('quillon-first-picture')[0]?.startTime ?? null,
        }));
        check(typeof firstPicture.value === 'number' && firstPicture.value > 0,
              `quillon.firstPicture is ${JSON.stringify(firstPicture.value)}, not a time in ms`);
        check(firstPicture.mark !== null, 'no performance mark "quillon-first-picture"');
        check(Math.abs(firstPicture.mark - firstPicture.value) < 50,
              `quillon.firstPicture ${firstPicture.value} ms and its mark ${firstPicture.mark} ms disagree`);

        // The canvas fills the viewport, its backing store at the phone's density.
        const canvas = await game.evaluate(() => {
            const c = document.getElementById('canvas');
            const r = c.getBoundingClientRect();
            return { left: r.left, top: r.top, width: r.width, height: r.height, backing: [c.width, c.height],
                     viewport: [innerWidth, innerHeight], ratio: devicePixelRatio };
        });
        check(canvas.left === 0 && canvas.top === 0 && canvas.width === canvas.viewport[0] && canvas.height === canvas.viewport[1],
              `the canvas is at ${canvas.left},${canvas.top} ${canvas.width}×${canvas.height}, the viewport ${canvas.viewport.join('×')}`);
        check(canvas.ratio === 3 && Math.abs(canvas.backing[0] - canvas.width * 3) <= 3 && Math.abs(canvas.backing[1] - canvas.height * 3) <= 3,
              `the canvas draws ${canvas.backing.join('×')} pixels for ${canvas.width}×${canvas.height} at density ${canvas.ratio}: not sharp`);

        // Audio waits for the first tap: still not running once the game has drawn half a second.
        const shots = [];
        const gaps = [];
        const shot = async (name) => {
            const s = await game.shot(name);
            shots.push(s);
            gaps.push(s.at);
            writeFileSync(join(options.shots, `${String(shots.length).padStart(2, '0')}-${name.replaceAll(' ', '-')}.png`), s.png);
        };
        await game.until(() => window.quillon.frames() >= 30, undefined, 20000, 'thirty frames before any tap');
        const before = await game.audioState();
        check(before !== 'running', 'the audio context runs before any tap: browsers start audio only after a gesture');
        const overlay = () => game.evaluate(() => {
            const o = document.getElementById('tap-to-start');
            if (!o) {
                return null;
            }
            const r = o.getBoundingClientRect();
            return getComputedStyle(o).display !== 'none' && getComputedStyle(o).visibility !== 'hidden' && r.width > 0 && r.height > 0;
        });
        check((await overlay()) === true, '#tap-to-start is not shown before the first tap');
        await shot('tap to start');
        await game.page.touchscreen.tap(kPhoneLandscape.width / 2, kPhoneLandscape.height / 2);
        try {
            await game.until(() => window.quillon.audioState() === 'running', undefined, 10000,
                             `the audio context running after the first tap (it was "${before}" before)`);
        } catch (e) {
            audioLate = e.message;
        }
        check((await overlay()) === false, '#tap-to-start is still shown after the first tap');

        // The round, with the frame counter sampled every 100 ms all along.
        await game.evaluate(() => {
            window.__quillonE2eFrames = [];
            window.__quillonE2eTimer = setInterval(() => window.__quillonE2eFrames.push([performance.now(), window.quillon.frames()]), 100);
        });
        const offscreen = new Set();
        const look = (targets) => {
            for (const t of targets) {
                if (t.x < 0 || t.y < 0 || t.x + t.w > kPhoneLandscape.width || t.y + t.h > kPhoneLandscape.height) {
                    offscreen.add(`${t.name} at ${Math.round(t.x)},${Math.round(t.y)} ${Math.round(t.w)}×${Math.round(t.h)}`);
                }
            }
        };
        const { endButton } = await playRound(game, { shot, look });
        // The round reached the jump scare: the reload case goes on from this page.
        afterRound = game;
        kept = true;
        if (audioLate !== null) {
            expect(false, `${audioLate}; after the whole round it is "${await game.audioState()}"`);
        }
        const samples = await game.evaluate(() => {
            clearInterval(window.__quillonE2eTimer);
            return window.__quillonE2eFrames;
        });
        figures.frames = frameRates(samples, gaps);
        figures.memory = await memoryOf(game, chromiumPid);

        // The journal in the order the round went.
        const journal = await game.journal();
        const steps = [
            'button-pressed "StartButton"',
            'button-pressed "MathButton"',
            ...kAnswers.flatMap((k, i) => [`button-pressed "Go ${i + 1}"`, `tapped "Bubble ${i + 1}.${k}"`,
                                           ...(i < 6 ? ['button-pressed "SkipButton"'] : [])]),
            `button-pressed "${endButton}"`,
            'scene-loaded "scenes" "1"',
            `button-pressed "Character ${kCharacter} Button"`,
            'scene-loaded "scenes" "2"',
            'button-pressed "JumpscareButton"',
        ];
        let at = 0;
        for (const step of steps) {
            const found = journal.findIndex((l, i) => i >= at && l.includes(step));
            if (found < 0) {
                expect(false, `the journal has no ${step} after line ${at}: ${journal.slice(Math.max(0, at - 3), at + 3).join(' | ')}`);
                break;
            }
            at = found + 1;
        }
        for (const once of ['button-pressed "StartButton"', 'button-pressed "MathButton"', 'tapped "Bubble ']) {
            const n = journal.filter((l) => l.includes(once)).length;
            expect(n === (once.startsWith('tapped') ? 7 : 1), `${n} journal lines hold ${once}: a tap was taken twice or lost`);
        }
        // With ?trace=1 the console has the journal's lines too, in the same order.
        const traced = game.console.filter((l) => / tapped "Bubble /.test(l));
        expect(traced.length === 7, `the console has ${traced.length} tapped lines with ?trace=1, not 7`);

        // The round line agrees with what the journal says was right and wrong.
        const line = game.console.find((l) => /^round [0-9]+: /.test(l));
        const m = /^round 1: math, score ([0-7])\/7, mistakes ([0-7]), (win|game over)$/.exec(line ?? '');
        expect(m, line === undefined ? 'the console has no round line' : `the round line reads ${JSON.stringify(line)}`);
        // The tag of each tapped bubble goes to the log, one line a tap.
        const right = journal.filter((l) => / log "[^"]*" "TrueAnswer"$/.test(l)).length;
        const wrong = journal.filter((l) => / log "[^"]*" "FalseAnswer"$/.test(l)).length;
        expect(right + wrong === 7, `the journal judged ${right} right and ${wrong} wrong answers, not 7 in all`);
        if (m) {
            expect(Number(m[1]) === right && Number(m[2]) === wrong,
                  `the round line says ${m[1]} right and ${m[2]} wrong, the journal ${right} and ${wrong}`);
            expect((m[3] === 'win') === (right >= 5), `${right} right answers ended in "${m[3]}"`);
        }
        expect(endButton === (right >= 5 ? 'WinRewards' : 'GameOverRewards'), `${right} right answers ended with ${endButton}`);

        expect(offscreen.size === 0, `targets off the screen: ${[...offscreen].join('; ')}`);
        for (const s of shots) {
            expect(!blank(s.pic), `the picture "${s.name}" is all but blank (${JSON.stringify(variety(s.pic))})`);
        }
        for (let i = 0; i < shots.length; ++i) {
            for (let j = i + 1; j < shots.length; ++j) {
                const d = difference(shots[i].pic, shots[j].pic);
                expect(d > kDifferent, `the pictures "${shots[i].name}" and "${shots[j].name}" look the same (difference ${d.toFixed(2)})`);
            }
        }
        expect(game.errors.length === 0, `the page threw: ${game.errors.join(' | ')}`);
        if (faults.length > 0) {
            throw new Error(faults.join('; '));
        }
    } finally {
        if (!kept) {
            await game.close();
        }
    }
}

// --- frames at rest

/// The main menu left alone for 3 s on the landscape phone at density 3 and at density 1: the
/// loop keeps presenting, and the two rates say how much of a frame is the filling of pixels
/// (WebGL runs in software here).
async function idleFramesCase(browser, site) {
    figures.idle = [];
    for (const ratio of [3, 1]) {
        const game = await openGame(browser, site.url, { ...kPhoneLandscape, deviceScaleFactor: ratio });
        try {
            await game.ready();
            const [t0, f0] = await game.evaluate(() => [performance.now(), window.quillon.frames()]);
            await game.until((t) => performance.now() - t >= 3000, t0, 10000, '3 s on the main menu');
            const [t1, f1] = await game.evaluate(() => [performance.now(), window.quillon.frames()]);
            const rate = ((f1 - f0) * 1000) / (t1 - t0);
            figures.idle.push({ ratio, rate });
            check(f1 - f0 >= 10, `at density ${ratio} the main menu presented ${f1 - f0} frames in 3 s`);
        } finally {
            await game.close();
        }
    }
}

// --- preferences

/// Every record of every IndexedDB database of the page's origin, as text.
function storedTexts(game) {
    return game.evaluate(() => Promise.race([new Promise((_, reject) => setTimeout(() => reject(new Error('IndexedDB did not answer in 10 s')), 10000)), (async () => {
        const text = (v) => {
            if (v === null || v === undefined) {
                return '';
            }
            if (typeof v === 'string') {
                return v;
            }
            if (ArrayBuffer.isView(v) || v instanceof ArrayBuffer) {
                return new TextDecoder('utf-8', { fatal: false }).decode(v);
            }
            if (typeof v === 'object') {
                return Object.values(v).map(text).join('\n');
            }
            return String(v);
        };
        const out = [];
        for (const { name } of await indexedDB.databases()) {
            const db = await new Promise((ok, fail) => {
                const open = indexedDB.open(name);
                open.onsuccess = () => ok(open.result);
                open.onerror = () => fail(open.error);
            });
            for (const store of db.objectStoreNames) {
                const values = await new Promise((ok, fail) => {
                    const all = db.transaction(store, 'readonly').objectStore(store).getAll();
                    all.onsuccess = () => ok(all.result);
                    all.onerror = () => fail(all.error);
                });
                out.push(...values.map(text));
            }
            db.close();
        }
        return out;
    })()]));
}

async function reloadCase(browser) {
    check(afterRound !== null, 'the round case did not reach the jump scare, so no character was chosen');
    const game = afterRound;
    afterRound = null;
    try {
        const wanted = `Character=${kCharacter - 1}`;
        // Once the game has said the choice is in IndexedDB, a reload straight away keeps it.
        const journal = await game.journal();
        const chosen = journal.findIndex((l) => l.includes(`button-pressed "Character ${kCharacter} Button"`));
        check(chosen >= 0, 'the journal has no press of the character button');
        await game.until((from) => window.quillon.journal().slice(from).some((l) => l.includes('Saved preferences in IndexedDB')),
                         chosen, 20000, 'the journal saying "Saved preferences in IndexedDB" after the character was chosen');
        await game.reload();
        await game.ready();
        const texts = await storedTexts(game);
        check(texts.some((t) => t.split('\n').some((l) => l.trim() === wanted)),
              `after a reload IndexedDB holds no "${wanted}" (${texts.length} records: ${texts.map((t) => t.slice(0, 80)).join(' | ') || 'none'})`);
        // The round played is in the record, an IndexedDB entry of its own; the preferences hold
        // the game's keys only.
        check(texts.some((t) => t.includes('# quillon record\nversion = 1\n') && /^played = [1-9]/m.test(t)),
              `after a reload IndexedDB holds no record of the round (${texts.length} records: ${texts.map((t) => t.slice(0, 80)).join(' | ') || 'none'})`);
        check(!texts.some((t) => t.split('\n').some((l) => l.startsWith('Record.'))),
              'the preferences in IndexedDB hold record keys');
        // The picture the jump scare showed for the chosen character.
        const image = /sprite-set "Character_JumpscareImage" "([^"]*)"/.exec(
            journal.slice(chosen).find((l) => l.includes('sprite-set "Character_JumpscareImage"')) ?? '')?.[1];
        check(image !== undefined, 'the jump scare showed no character after the choice');
        // A closed tab: a new page of the same profile, opened on the jump scare, shows the
        // same character, read back by the game itself.
        const url = new URL(game.page.url());
        url.search = '?scene=2&trace=1';
        await game.page.close();
        const page = await game.context.newPage();
        await page.setViewport(kPhoneLandscape);
        const again = await GamePage.on(game.context, page);
        await again.goto(url.href);
        await again.ready();
        const later = await storedTexts(again);
        check(later.some((t) => t.split('\n').some((l) => l.trim() === wanted)),
              `after the tab was closed IndexedDB holds no "${wanted}"`);
        const shown = await again.until(() => window.quillon.journal().find((l) => l.includes('sprite-set "Character_JumpscareImage"')),
                                        undefined, 20000, 'the jump scare opened from the address (?scene=2)');
        check(shown.endsWith(`"${image}"`), `after the tab was closed the jump scare shows ${shown.split(' ').pop()}, not the chosen "${image}"`);
        check(again.errors.length === 0, `the page threw: ${again.errors.join(' | ')}`);
    } finally {
        await game.context.close();
    }
}

// --- the player's choices

/// The phone turns the music down and gentle mode on in the settings panel, by touch; after a
/// reload the choices are in IndexedDB and in force in the game.
async function choicesCase(browser, site) {
    const game = await openGame(browser, `${site.url}?trace=1`, kPhoneLandscape);
    try {
        await game.ready();
        await game.page.touchscreen.tap(kPhoneLandscape.width / 2, kPhoneLandscape.height / 2);
        await game.tapTarget('MenuSettingsButton', 'button-pressed "MenuSettingsButton"');
        await game.tapTarget('MusicDownButton', 'text-set "MusicLevel" "Music: 90 %"');
        await game.tapTarget('MusicDownButton', 'text-set "MusicLevel" "Music: 80 %"');
        await game.tapTarget('GentleButton', 'button-pressed "GentleButton"');
        const journal = await game.journal();
        const gentle = journal.findLastIndex((l) => l.includes('button-pressed "GentleButton"'));
        await game.until((from) => window.quillon.journal().slice(from).some((l) => l.includes('Saved the choices in IndexedDB')),
                         gentle, 20000, 'the journal saying "Saved the choices in IndexedDB" after gentle mode was turned on');
        await game.reload();
        await game.ready();
        const texts = await storedTexts(game);
        const kept = texts.find((t) => t.includes('# quillon choices\nversion = 1\n'));
        check(kept !== undefined, `after a reload IndexedDB holds no choices (${texts.length} records: ${texts.map((t) => t.slice(0, 60)).join(' | ') || 'none'})`);
        check(/^music = 80$/m.test(kept) && /^gentle = true$/m.test(kept), `after a reload IndexedDB holds choices of ${JSON.stringify(kept)}`);
        // The game itself has them in force: one step down from 80 % is 70 %, and a press of
        // gentle mode turns it off.
        await game.page.touchscreen.tap(kPhoneLandscape.width / 2, kPhoneLandscape.height / 2);
        await game.tapTarget('MenuSettingsButton', 'button-pressed "MenuSettingsButton"');
        await game.tapTarget('MusicDownButton', 'text-set "MusicLevel" "Music: 70 %"');
        await game.tapTarget('GentleButton', 'text-set "GentleButton" "Gentle mode: off"');
        check(game.errors.length === 0, `the page threw: ${game.errors.join(' | ')}`);
    } finally {
        await game.close();
    }
}

// --- offline

async function offlineCase(browser) {
    const own = await startServer(options.server, options.site);
    let game = null;
    try {
        game = await openGame(browser, `${own.url}?trace=1`, kPhoneLandscape);
        await game.ready();
        // The first visit installs the service worker and fills its cache.
        await game.until(async () => {
            const registration = await navigator.serviceWorker.getRegistration();
            if (!registration?.active) {
                return false;
            }
            for (const name of await caches.keys()) {
                const cache = await caches.open(name);
                if (await cache.match('quillon.wasm')) {
                    return true;
                }
            }
            return false;
        }, undefined, 30000, 'the service worker active with quillon.wasm in its cache');
        // Offline for real: the site's server is gone, and the page's network too.
        await own.stop();
        check(own.exited(), 'the site server did not end on SIGTERM');
        await game.page.setOfflineMode(true);
        await game.reload();
        await game.ready();
        await game.page.touchscreen.tap(kPhoneLandscape.width / 2, kPhoneLandscape.height / 2);
        await game.tapTarget('StartButton', 'button-pressed "StartButton"');
        await game.tapTarget('MathButton', 'button-pressed "MathButton"');
        await game.tapTarget('Go 1', 'button-pressed "Go 1"');
        await game.tapTarget('Bubble 1.1', 'tapped "Bubble 1.');
        check(game.errors.length === 0, `the page threw offline: ${game.errors.join(' | ')}`);
    } finally {
        if (game) {
            await game.close();
        }
        await own.stop();
    }
}

// --- holding the phone

async function turnPhoneCase(browser, site) {
    const visible = (game) => game.evaluate(() => {
        const el = document.getElementById('turn-phone');
        if (!el) {
            return null;
        }
        const r = el.getBoundingClientRect();
        const middle = document.elementFromPoint(innerWidth / 2, innerHeight / 2);
        return {
            shown: getComputedStyle(el).display !== 'none' && getComputedStyle(el).visibility !== 'hidden' && r.width > 0 && r.height > 0,
            onTop: middle !== null && (middle === el || el.contains(middle)),
        };
    });
    for (const row of [
        { name: 'a phone held upright', viewport: kPhonePortrait, shown: true },
        { name: 'a phone held sideways', viewport: kPhoneLandscape, shown: false },
        { name: 'a tall desktop window', viewport: kDesktopPortrait, shown: false },
    ]) {
        const context = await browser.createBrowserContext();
        try {
            const page = await context.newPage();
            const game = await GamePage.on(context, page);
            await page.setViewport(row.viewport);
            await game.goto(site.url);
            const seen = await visible(game);
            check(seen !== null, 'the page has no #turn-phone');
            if (row.shown) {
                writeFileSync(join(options.shots, 'turn-phone.png'), await page.screenshot({ type: 'png' }));
            }
            check(seen.shown === row.shown && (!row.shown || seen.onTop),
                  `${row.name}: #turn-phone is ${seen.shown ? 'shown' : 'hidden'}${seen.onTop ? ' on top' : ''}, should be ${row.shown ? 'shown on top' : 'hidden'}`);
            if (row.shown) {
                // Turned sideways, the same page plays.
                await page.setViewport(kPhoneLandscape);
                await game.ready();
                const turned = await visible(game);
                check(!turned.shown, 'turned sideways, the phone still shows #turn-phone');
                const f = await game.frames();
                await game.until((n) => window.quillon.frames() > n + 10, f, 10000, 'frames after turning the phone');
            }
        } finally {
            await context.close();
        }
    }
}

// --- settings in the address

async function querySettingsCase(browser, site) {
    const game = await openGame(browser, `${site.url}?seed=banana&trace=1`, kPhoneLandscape);
    try {
        await game.ready();
        const text = await game.evaluate(() => document.body.innerText);
        check(/seed/i.test(text) && /banana/.test(text), `a bad seed shows no message naming it on the page (the page reads: ${JSON.stringify(text.slice(0, 200))})`);
        await game.page.touchscreen.tap(kPhoneLandscape.width / 2, kPhoneLandscape.height / 2);
        await game.tapTarget('StartButton', 'button-pressed "StartButton"');
    } finally {
        await game.close();
    }
}

// --- what a frame costs

/// The main thread's time over `ms` of `game` as it is (DevTools' TaskDuration and
/// ScriptDuration), with the frames presented, when `frames` can count them.
async function mainThreadOver(game, ms, frames) {
    await game.session.send('Performance.enable');
    const sample = async () => {
        const { metrics } = await game.session.send('Performance.getMetrics');
        const metric = (name) => metrics.find((m) => m.name === name)?.value ?? 0;
        return { task: metric('TaskDuration'), script: metric('ScriptDuration'), frames: frames ? await frames() : 0,
                 at: performance.now() };
    };
    const before = await sample();
    await new Promise((resolvePromise) => setTimeout(resolvePromise, ms));
    const after = await sample();
    const seconds = (after.at - before.at) / 1000;
    return { frames: after.frames - before.frames, task: after.task - before.task, script: after.script - before.script,
             share: (after.task - before.task) / seconds };
}

/// A page that only clears a WebGL canvas of the viewport's size and presents it each frame:
/// what any page drawing every frame costs here.
const kBarePage = `<!doctype html><html><body style="margin:0;overflow:hidden"><canvas id="c"></canvas><script>
const c = document.getElementById('c');
c.width = innerWidth * devicePixelRatio; c.height = innerHeight * devicePixelRatio;
c.style.width = innerWidth + 'px'; c.style.height = innerHeight + 'px';
const gl = c.getContext('webgl2') || c.getContext('webgl');
let n = 0;
function frame() { gl.clearColor((n++ % 60) / 60, 0.1, 0.2, 1); gl.clear(gl.COLOR_BUFFER_BIT); requestAnimationFrame(frame); }
requestAnimationFrame(frame);
</script></body></html>`;

/// The main menu left for 3 s on the landscape phone: the main thread's time a frame, all of it
/// and the script's alone (DevTools' TaskDuration and ScriptDuration), for the figures. Frames a
/// second hide a cost a 60 Hz clock still has room for; this does not. Then the main thread's
/// share of a second at the menu and with a question waiting, beside a bare page that clears
/// and presents a WebGL canvas of the same size, in the same browser.
async function frameCostCase(browser, site) {
    const game = await openGame(browser, site.url, kPhoneLandscape);
    try {
        await game.ready();
        // Past the start's own work: the menu as it stays.
        await game.until(() => window.quillon.frames() >= 60, undefined, 20000, 'sixty frames of the main menu');
        const menu = await mainThreadOver(game, 3000, () => game.frames());
        check(menu.frames > 0, 'no frames on the main menu in 3 s');
        figures.frameCost = {
            frames: menu.frames,
            task: (menu.task * 1000) / menu.frames,
            script: (menu.script * 1000) / menu.frames,
            menuShare: menu.share,
        };
        await game.page.touchscreen.tap(kPhoneLandscape.width / 2, kPhoneLandscape.height / 2);
        await game.tapTarget('StartButton', 'button-pressed "StartButton"');
        await game.tapTarget('MathButton', 'button-pressed "MathButton"');
        await game.tapTarget('Go 1', 'button-pressed "Go 1"');
        await game.offered('Bubble 1.1');
        await new Promise((resolvePromise) => setTimeout(resolvePromise, 1000));
        figures.frameCost.questionShare = (await mainThreadOver(game, 3000, () => game.frames())).share;
    } finally {
        await game.close();
    }
    const context = await browser.createBrowserContext();
    try {
        const page = await context.newPage();
        await page.setViewport(kPhoneLandscape);
        await page.setContent(kBarePage, { waitUntil: 'load' });
        const bare = await GamePage.on(context, page);
        await new Promise((resolvePromise) => setTimeout(resolvePromise, 1000));
        figures.frameCost.bareShare = (await mainThreadOver(bare, 3000)).share;
    } finally {
        await context.close();
    }
}

function printFrameCost() {
    const c = figures.frameCost;
    console.log(c ? `  main thread per frame on the main menu, 3 s: ${c.task.toFixed(2)} ms, of it script ${c.script.toFixed(2)} ms (${c.frames} frames)`
                  : '  main thread per frame on the main menu: not measured');
    if (c && c.bareShare !== undefined && c.questionShare !== undefined) {
        const pct = (share) => `${(share * 100).toFixed(1)} %`;
        const times = (share) => `${(share / Math.max(c.bareShare, 1e-4)).toFixed(2)}×`;
        console.log(`  main thread, share of a second: bare WebGL clear-and-present ${pct(c.bareShare)}, main menu ` +
                    `${pct(c.menuShare)} (${times(c.menuShare)}), a question waiting ${pct(c.questionShare)} (${times(c.questionShare)})`);
    }
}

// --- the first picture on a phone

// A phone's CPU against this machine's, as DevTools slows it.
const kPhoneSlowdown = 4;
// DevTools' "Fast 3G": 180 KiB/s down, 84 KiB/s up, 562.5 ms more for each request.
const kFast3g = { offline: false, latency: 562.5, downloadThroughput: 180 * 1024, uploadThroughput: 84 * 1024 };
// ms from the navigation to the first picture, on the phone over the local network.
const kPhoneFirstVisitGoal = 1500;
const kPhoneCachedGoal = 500;

/// A page opened on a phone: the CPU slowed kPhoneSlowdown times and, when given, the network
/// held to `network`. Resolves to { ms (the first picture, page time), bytes (as sent over
/// the wire, headers included), page }. Waits without GamePage.ready, so the figures of the
/// unthrottled cases stay their own.
async function phoneVisit(context, url, network, page = null) {
    const own = page ?? await context.newPage();
    await own.setViewport(kPhoneLandscape);
    const game = await GamePage.on(context, own);
    await game.session.send('Emulation.setCPUThrottlingRate', { rate: kPhoneSlowdown });
    await game.session.send('Network.enable');
    let bytes = 0;
    game.session.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
    if (network) {
        await game.session.send('Network.emulateNetworkConditions', network);
    }
    await (page === null ? game.goto(url) : game.reload());
    await game.until(() => window.quillon !== undefined && window.quillon.firstPicture !== undefined,
                     undefined, 120000, 'the first picture on the phone');
    const ms = await game.evaluate(() => window.quillon.firstPicture);
    await game.session.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    return { ms, bytes, page: own, game };
}

async function phoneFirstPictureCase(browser, site) {
    const context = await browser.createBrowserContext();
    try {
        const first = await phoneVisit(context, site.url, null);
        // The service worker keeps the site; the next visit is answered from its cache.
        await first.game.until(async () => {
            const registration = await navigator.serviceWorker.getRegistration();
            if (!registration?.active) {
                return false;
            }
            for (const name of await caches.keys()) {
                if (await (await caches.open(name)).match('quillon.wasm')) {
                    return true;
                }
            }
            return false;
        }, undefined, 60000, 'the service worker active with the site in its cache');
        // The first visit from the cache, then one more: by then the browser keeps the wasm
        // compiled too.
        const cached = await phoneVisit(context, site.url, null, first.page);
        const again = await phoneVisit(context, site.url, null, first.page);
        figures.phone = { first: first.ms, cached: cached.ms, again: again.ms, bytes: first.bytes };
        check(first.ms <= kPhoneFirstVisitGoal,
              `the first picture of a first visit on a phone took ${first.ms.toFixed(0)} ms, more than ${kPhoneFirstVisitGoal}`);
    } finally {
        await context.close();
    }
    // Over a slow mobile network, for the figures: a first visit of a profile of its own.
    const slow = await browser.createBrowserContext();
    try {
        const visit = await phoneVisit(slow, site.url, kFast3g);
        figures.phone.fast3g = visit.ms;
        figures.phone.fast3gBytes = visit.bytes;
    } finally {
        await slow.close();
    }
}

function printPhoneFigures() {
    const p = figures.phone;
    if (!p) {
        console.log('  first picture on a phone: not measured');
        return;
    }
    console.log(`  first picture on a phone (CPU ${kPhoneSlowdown}× slower), local network: first visit ${p.first.toFixed(0)} ms ` +
                `(goal <= ${kPhoneFirstVisitGoal}: ${p.first <= kPhoneFirstVisitGoal ? 'met' : 'not met'}), from the service worker's cache ` +
                `${p.cached.toFixed(0)} ms then ${p.again.toFixed(0)} ms (goal <= ${kPhoneCachedGoal}: ${p.cached <= kPhoneCachedGoal ? 'met' : 'not met'}); ` +
                `${kib(p.bytes)} over the wire`);
    if (p.fast3g !== undefined) {
        const transfer = (p.fast3gBytes / kFast3g.downloadThroughput) * 1000;
        console.log(`  first picture on a phone over Fast 3G: first visit ${p.fast3g.toFixed(0)} ms; its ${kib(p.fast3gBytes)} ` +
                    `take ${transfer.toFixed(0)} ms at 180 KiB/s, plus ${kFast3g.latency} ms a request`);
    }
}

// --- the figures

function sizes() {
    const out = {};
    for (const name of ['quillon.wasm', 'quillon.js', 'quillon.data']) {
        const file = join(options.site, name);
        if (existsSync(file)) {
            const bytes = readFileSync(file);
            out[name] = { raw: bytes.length, gzipped: gzipSync(bytes, { level: 9 }).length };
        }
    }
    return out;
}

function printFigures() {
    const s = sizes();
    const code = (s['quillon.wasm']?.gzipped ?? 0) + (s['quillon.js']?.gzipped ?? 0);
    const goalBytes = 2 * 1024 * 1024;
    console.log('figures:');
    console.log(`  size gzipped: quillon.wasm ${kib(s['quillon.wasm']?.gzipped ?? 0)} + quillon.js ${kib(s['quillon.js']?.gzipped ?? 0)}` +
                ` = ${kib(code)} (goal <= 2048 KiB: ${code <= goalBytes ? 'met' : 'not met'})` +
                (s['quillon.data'] ? `; quillon.data ${kib(s['quillon.data'].gzipped)} more` : ''));
    const median = (list) => {
        const sorted = [...list].sort((a, b) => a - b);
        return sorted.length ? sorted[Math.floor((sorted.length - 1) / 2)] : null;
    };
    const fp = (list) => (list.length ? `median ${median(list).toFixed(0)} ms of ${list.length} (${list.map((v) => v.toFixed(0)).join(', ')})` : 'not measured');
    const firstVisits = firstPictures.filter((p) => p.fresh).map((p) => p.ms);
    const again = firstPictures.filter((p) => !p.fresh).map((p) => p.ms);
    const cold = median(firstVisits);
    console.log(`  first picture after the page loads: first visits ${fp(firstVisits)}; reloads ${fp(again)}` +
                ` (goal <= 500 ms${cold === null ? '' : `: ${cold <= 500 ? 'met' : 'not met'}`})`);
    const f = figures.frames;
    if (f) {
        const held = f.lowest !== null && f.lowest >= kFramesHeld;
        console.log(`  frames per second over the round (${f.seconds.toFixed(0)} s): mean ${f.mean.toFixed(1)} (screenshots' stalls included), lowest 1 s window ` +
                    `${f.lowest === null ? 'none' : f.lowest.toFixed(1)} of ${f.windows} without a screenshot (goal ${kFramesGoal} held: ${held ? 'met' : 'not met'})`);
    } else {
        console.log('  frames per second over the round: not measured');
    }
    if (figures.idle?.length) {
        console.log(`  frames per second on the main menu, 3 s: ${figures.idle.map((i) => `${i.rate.toFixed(1)} at density ${i.ratio}`).join(', ')}`);
    }
    const m = figures.memory;
    if (m) {
        console.log(`  memory at the round's end: JS heap ${m.jsUsed === null ? '?' : mib(m.jsUsed)} used of ${m.jsTotal === null ? '?' : mib(m.jsTotal)}, ` +
                    `wasm memory ${m.wasm === null ? 'not visible to the page' : mib(m.wasm)}, ` +
                    `resident: renderer ${mib(m.renderer)}, GPU process ${mib(m.gpu)}`);
    } else {
        console.log('  memory: not measured');
    }
}

// --- running

const cases = [
    { name: 'blank and alike pictures are told apart', timeout: 60000, run: ({ browser }) => pictureCase(browser) },
    { name: 'the built site is served with the types a browser needs', timeout: 60000, run: ({ site }) => serverCase(site) },
    { name: 'the main menu keeps presenting frames at density 3 and 1', timeout: 60000, run: ({ browser, site }) => idleFramesCase(browser, site) },
    { name: 'a round by touch on a landscape phone', timeout: 300000, run: ({ browser, site, chromium }) => roundCase(browser, site, chromium.pid) },
    { name: 'the chosen character is kept across a reload and a closed tab', timeout: 120000, run: ({ browser }) => reloadCase(browser) },
    { name: 'the music volume and gentle mode chosen by touch are kept across a reload', timeout: 120000, run: ({ browser, site }) => choicesCase(browser, site) },
    { name: 'offline after a first visit, the game still plays', timeout: 120000, run: ({ browser }) => offlineCase(browser) },
    { name: 'a phone held upright is asked to turn', timeout: 120000, run: ({ browser, site }) => turnPhoneCase(browser, site) },
    { name: 'a bad setting in the address is shown and the game starts', timeout: 60000, run: ({ browser, site }) => querySettingsCase(browser, site) },
    { name: 'what a frame of the main menu costs the main thread', timeout: 60000, run: ({ browser, site }) => frameCostCase(browser, site) },
    { name: 'the first picture on a phone, from the network and from the cache', timeout: 240000, run: ({ browser, site }) => phoneFirstPictureCase(browser, site) },
    ...lessonCases({ root, shots: options.shots }),
];

async function main() {
    if (!existsSync(join(options.site, 'index.html'))) {
        console.error(`e2e: no site in ${options.site}: build it first (cmake --preset web && cmake --build --preset web)`);
        process.exit(2);
    }
    if (!existsSync(options.chromium)) {
        console.error(`e2e: no browser at ${options.chromium}: install Debian's chromium (scripts/web-packages.txt)`);
        process.exit(2);
    }
    const chosen = cases.filter((k) => k.name.includes(options.only));
    if (chosen.length === 0) {
        console.error(`e2e: no case's name holds ${JSON.stringify(options.only)}`);
        process.exit(2);
    }
    mkdirSync(options.shots, { recursive: true });
    let passed = 0;
    let failed = 0;
    const site = await startServer(options.server, options.site);
    const chromium = await startChromium(options.chromium);
    try {
        console.log(`e2e: ${site.url} served from ${options.site}; ${await chromium.browser.version()}`);
        for (const c of chosen) {
            const started = Date.now();
            let timer;
            let late = false;
            try {
                await Promise.race([
                    c.run({ browser: chromium.browser, site, chromium }),
                    new Promise((_, reject) => {
                        timer = setTimeout(() => {
                            late = true;
                            reject(new Error(`took over ${c.timeout / 1000} s`));
                        }, c.timeout);
                    }),
                ]);
                ++passed;
                console.log(`ok      ${c.name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
            } catch (e) {
                // A case out of time may still be waiting on its pages: take them from it.
                if (late) {
                    for (const context of chromium.browser.browserContexts()) {
                        if (context !== chromium.browser.defaultBrowserContext()) {
                            await context.close().catch(() => {});
                        }
                    }
                    afterRound = null;
                }
                ++failed;
                console.log(`FAILED  ${c.name} (${((Date.now() - started) / 1000).toFixed(1)} s): ${e.message}`);
            } finally {
                clearTimeout(timer);
            }
        }
        if (afterRound) {
            await afterRound.close();
        }
    } finally {
        await stopLessonHost();
        await chromium.stop();
        await site.stop();
    }
    printFigures();
    printPhoneFigures();
    printFrameCost();
    console.log(`screenshots: ${options.shots}`);
    console.log(`${passed} passed, ${failed} failed`);
    return failed === 0 ? 0 : 1;
}

for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, async () => {
        await stopAll();
        process.exit(130);
    });
}

main().then((code) => process.exit(code), async (e) => {
    console.error(`e2e: ${e.stack ?? e}`);
    await stopAll();
    console.log('0 passed, 1 failed');
    process.exit(1);
});
