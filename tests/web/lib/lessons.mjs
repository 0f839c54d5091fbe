// The browser suite's lesson cases: a sample lesson opened from a file through the page's
// picker and its round played by touch; a lesson an address names, fetched from a lesson host of
// the suite's own (loopback, with CORS headers) once its prompt is tapped, kept and listed again
// after a reload; one over 1 MiB cut off while it streams; and a title that holds markup shown
// as text.

import { readFileSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';

import { kPhoneLandscape, openGame } from './page.mjs';

const kStepTime = 30000; // ms a step may take
const kBigLesson = 8 * 1024 * 1024; // bytes the lesson host offers of its oversized lesson
const kMiB = 1024 * 1024;
const kPieceGap = 15; // ms between two 64 KiB pieces of the oversized lesson

function check(condition, message) {
    if (!condition) {
        throw new Error(message);
    }
}

/// A lesson host on loopback: `files` ({ path: bytes }) with CORS headers, and /big.toml, an
/// 8 MiB lesson sent in pieces with no length said. `big` tells how much of it went
/// out and whether the page hung up before the end.
export async function startLessonHost(files) {
    const big = { sent: 0, closedEarly: false, asked: 0 };
    const server = createServer((request, response) => {
        const path = new URL(request.url, 'http://127.0.0.1').pathname;
        response.setHeader('Access-Control-Allow-Origin', '*');
        if (path === '/big.toml') {
            ++big.asked;
            response.writeHead(200, { 'Content-Type': 'application/toml' });
            const piece = Buffer.alloc(64 * 1024, '#');
            // A piece each few milliseconds, as a slow network brings it: the whole takes
            // seconds, so a page that reads on past the limit is seen doing so.
            const more = () => {
                if (response.destroyed) {
                    return;
                }
                if (big.sent >= kBigLesson) {
                    response.end();
                    return;
                }
                big.sent += piece.length;
                response.write(piece);
                setTimeout(more, kPieceGap);
            };
            response.on('close', () => { big.closedEarly = !response.writableFinished; });
            more();
            return;
        }
        if (!(path in files)) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { 'Content-Type': 'text/plain; charset=utf-8' }).end(files[path]);
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const { port } = server.address();
    return {
        url: `http://127.0.0.1:${port}`,
        host: `127.0.0.1:${port}`,
        big,
        stop: () => new Promise((resolve) => { server.closeAllConnections(); server.close(resolve); }),
    };
}

/// The page's lesson status once it holds `re`: its text.
async function status(game, re, what) {
    return game.until((source) => {
        const node = document.getElementById('lesson-status');
        return !node.hidden && new RegExp(source).test(node.textContent) ? node.textContent : false;
    }, re.source, kStepTime, what);
}

/// The middle of the page's element `id`, in CSS pixels.
async function middleOf(game, id) {
    const box = await game.until((i) => {
        const node = document.getElementById(i);
        if (!node || node.closest('[hidden]')) {
            return false;
        }
        const r = node.getBoundingClientRect();
        return r.width > 0 ? { x: r.x + r.width / 2, y: r.y + r.height / 2 } : false;
    }, id, kStepTime, `#${id} on show`);
    return box;
}

async function tapElement(game, id) {
    const at = await middleOf(game, id);
    await game.page.touchscreen.tap(at.x, at.y);
}

/// Taps past "Tap to start".
async function started(game, viewport) {
    await game.ready();
    await game.page.touchscreen.tap(viewport.width / 2, viewport.height / 2);
    await game.until(() => document.getElementById('tap-to-start').hidden, undefined, kStepTime, 'Tap to start gone');
}

/// Opens the lesson file at `file` through the page's picker, the way a player does.
async function pickFile(game, file) {
    const at = await middleOf(game, 'open-lesson');
    const [chooser] = await Promise.all([
        game.page.waitForFileChooser({ timeout: kStepTime }),
        game.page.touchscreen.tap(at.x, at.y),
    ]);
    await chooser.accept([file]);
}

/// From the main menu to the lesson list: the rows it offers.
async function lessonRows(game) {
    await game.offered('StartButton');
    await game.tapTarget('StartButton', 'button-pressed "StartButton"');
    await game.offered('MoreLessonsButton');
    await game.tapTarget('MoreLessonsButton', 'button-pressed "MoreLessonsButton"');
    await game.offered('Lesson 1');
    return (await game.targets()).map((t) => t.name).filter((n) => /^Lesson [0-9]+$/.test(n));
}

/// The round of lesson row 1, by touch: Go, a bubble and Skip for each question.
async function playLesson(game, shot) {
    await game.tapTarget('Lesson 1', 'button-pressed "Lesson 1"');
    for (let q = 1; q <= 7; ++q) {
        await game.offered(`Go ${q}`);
        await game.tapTarget(`Go ${q}`, `button-pressed "Go ${q}"`);
        await game.offered(`Bubble ${q}.1`);
        if (q === 1) {
            await shot('lesson question 1');
        }
        await game.tapTarget(`Bubble ${q}.${1 + (q % 5)}`, `tapped "Bubble ${q}.`);
        if (q < 7) {
            await game.offered('SkipButton');
            await game.tapTarget('SkipButton', 'button-pressed "SkipButton"');
        }
    }
    await game.until(
        () => window.quillon.targets().some((t) => t.name === 'WinRewards' || t.name === 'GameOverRewards'),
        undefined, kStepTime, 'the lesson round\'s end panel');
    await shot('lesson round end');
}

/// A sample lesson from a file, through the picker; its round by touch.
export async function lessonFromFileCase(browser, site, { root, viewport, save }) {
    const game = await openGame(browser, site.url, viewport);
    const shot = async (name) => save(await game.shot(name));
    try {
        await started(game, viewport);
        await pickFile(game, join(root, 'data/lessons/the_planets.toml'));
        const said = await status(game, /^Opened "The planets", [0-9]+ questions/, 'the planets opened');
        check(!said.includes('not opened'), `the page says: ${said}`);
        const rows = await lessonRows(game);
        check(rows.length === 1, `the lesson list offers ${rows.join(', ')}, not one lesson`);
        await shot('lesson list');
        await playLesson(game, shot);
    } finally {
        await game.close();
    }
}

/// `?lesson=` from the suite's lesson host: asked about by host, kept, listed after a reload.
export async function lessonFromAddressCase(browser, site, { viewport, lessonHost }) {
    const address = `${lessonHost.url}/More_capitals.csv`;
    const game = await openGame(browser, `${site.url}?lesson=${encodeURIComponent(address)}`, viewport);
    try {
        await game.ready();
        const asked = await game.until(() => {
            const p = document.getElementById('lesson-prompt');
            return !p.hidden && p.textContent;
        }, undefined, kStepTime, 'the lesson prompt on show');
        check(asked.includes(lessonHost.host), `the prompt does not name the lesson's host ${lessonHost.host}: ${asked}`);
        await tapElement(game, 'lesson-prompt-keep');
        check(await game.evaluate(() => document.getElementById('lesson-prompt-keep').checked), 'a tap on "Keep it" left it unticked');
        await tapElement(game, 'lesson-prompt-yes');
        await status(game, /^Opened "More capitals", [0-9]+ questions/, 'More capitals opened from the address');
        await game.page.touchscreen.tap(viewport.width / 2, viewport.height / 2); // past "Tap to start"
        check((await lessonRows(game)).length === 1, 'More capitals is not the one row of the lesson list');

        // Next visit, with no lesson in the address: the kept lesson is listed, nothing is asked.
        await game.goto(site.url);
        await started(game, viewport);
        check(await game.evaluate(() => document.getElementById('lesson-prompt').hidden), 'a page with no ?lesson= asks about one');
        const rows = await lessonRows(game);
        check(rows.length === 1, `after a reload the lesson list offers ${rows.join(', ') || 'nothing'}, not the kept lesson`);
        const kept = await game.evaluate(() => window.QuillonLessons.keptLessons(indexedDB).then((l) => l.map((k) => k.name)));
        check(JSON.stringify(kept) === '["More_capitals.csv"]', `IndexedDB keeps ${JSON.stringify(kept)}`);
    } finally {
        await game.close();
    }
}

/// A lesson over 1 MiB from the address: cut off while it streams, said, not offered.
export async function lessonTooLargeCase(browser, site, { viewport, lessonHost }) {
    const game = await openGame(browser, `${site.url}?lesson=${encodeURIComponent(`${lessonHost.url}/big.toml`)}`, viewport);
    try {
        await game.ready();
        check(lessonHost.big.asked === 0, 'the lesson was fetched before its prompt was tapped');
        await tapElement(game, 'lesson-prompt-yes');
        const said = await status(game, /larger than 1 MiB/, 'the oversized lesson refused');
        check(said.includes(lessonHost.host), `the refusal does not name the host: ${said}`);
        const deadline = Date.now() + 5000;
        while (!lessonHost.big.closedEarly && Date.now() < deadline) {
            await new Promise((r) => setTimeout(r, 50));
        }
        check(lessonHost.big.closedEarly, `the page read the whole ${kBigLesson / kMiB} MiB (${lessonHost.big.sent} bytes sent)`);
        check(lessonHost.big.sent < kBigLesson, `all ${lessonHost.big.sent} bytes went out`);
    } finally {
        await game.close();
    }
}

/// A lesson whose title is markup: shown as text, run as nothing.
export async function lessonMarkupCase(browser, site, { root, viewport, save, shots }) {
    const title = '<img src=x onerror="__m=1">'; // a title may be 40 characters
    const planets = readFileSync(join(root, 'data/lessons/the_planets.toml'), 'utf8');
    const file = join(shots, 'markup_title.toml');
    writeFileSync(file, planets.replace(/^title = .*$/m, `title = '${title}'`));
    const game = await openGame(browser, site.url, viewport);
    try {
        await started(game, viewport);
        await pickFile(game, file);
        const said = await status(game, /^Opened /, 'the lesson with markup in its title opened');
        check(said.includes(title), `the page does not show the title as written: ${said}`);
        const page = await game.evaluate(() => ({
            images: document.querySelectorAll('img').length,
            ran: window.__m === 1,
        }));
        check(page.images === 0 && !page.ran, `the title became markup: ${JSON.stringify(page)}`);
        const kept = await game.evaluate(() => window.QuillonLessons.keptLessons(indexedDB).then((l) => l.length));
        check(kept === 0, `a lesson opened with "Keep it" unticked was kept (${kept} kept)`);
        await lessonRows(game);
        save(await game.shot('lesson list with a markup title'));
    } finally {
        await game.close();
    }
}

let host = null;

/// The lesson host of the suite, started at its first use: the sample lessons by name.
async function lessonHost(root) {
    if (host === null) {
        const sample = (name) => readFileSync(join(root, 'data/lessons', name));
        host = await startLessonHost({ '/More_capitals.csv': sample('More_capitals.csv') });
    }
    return host;
}

/// Stops the lesson host, if a case started it.
export async function stopLessonHost() {
    if (host !== null) {
        await host.stop();
        host = null;
    }
}

/// The lesson cases, for e2e.mjs's list: screenshots go to `shots`, numbered after `prefix`.
export function lessonCases({ root, shots }) {
    const viewport = kPhoneLandscape;
    let count = 0;
    const save = (s) => {
        writeFileSync(join(shots, `lesson-${String(++count).padStart(2, '0')}-${s.name.replaceAll(' ', '-')}.png`), s.png);
    };
    const context = async () => ({ root, viewport, save, shots, lessonHost: await lessonHost(root) });
    return [
        { name: 'a sample lesson opened from a file is played by touch', timeout: 300000,
          run: async ({ browser, site }) => lessonFromFileCase(browser, site, await context()) },
        { name: 'a lesson from the address is asked about, kept and listed after a reload', timeout: 180000,
          run: async ({ browser, site }) => lessonFromAddressCase(browser, site, await context()) },
        { name: 'a lesson over 1 MiB is refused while it streams', timeout: 120000,
          run: async ({ browser, site }) => lessonTooLargeCase(browser, site, await context()) },
        { name: 'a lesson title holding markup shows as text', timeout: 120000,
          run: async ({ browser, site }) => lessonMarkupCase(browser, site, await context()) },
    ];
}
