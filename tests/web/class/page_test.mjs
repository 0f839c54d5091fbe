// The pupils' page played in headless Chromium against a stand-in host (mock_host.mjs): joining
// and its refusals, the question's buttons and the answer they send, a reload and a dropped
// connection that come back as the same pupil, the result and the podium, and every text from
// the host shown as text. Run: node --test tests/web/class/page_test.mjs

import assert from 'node:assert/strict';
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { after, before, describe, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { startChromium, stopAll } from '../lib/processes.mjs';
import { MockHost } from './mock_host.mjs';
import { Phone } from './phone.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const pageDir = join(root, 'app/class_mode/page');
const chromiumPath = process.env.QUILLON_CHROMIUM ?? '/usr/bin/chromium';
const kRoom = '4321';
const kMarkup = '<img src=x onerror="window.__owned=1">';
const kAnswers = ['Paris', kMarkup, 'Rome', 'Oslo', 'Bern'];
const kPageBudget = 50 * 1024; // bytes: the whole page, all its files

let chromium;
process.on('SIGINT', async () => { await stopAll(); process.exit(130); });

before(async () => { chromium = await startChromium(chromiumPath); });
after(async () => { await stopAll(); });

/// A fresh host and the phones a case opens, closed after it.
async function withClass(fn) {
    const host = new MockHost(pageDir, kRoom);
    const url = await host.start();
    const phones = [];
    const open = async () => {
        const phone = await Phone.open(chromium.browser, url);
        phones.push(phone);
        return phone;
    };
    try {
        await fn({ host, open, url });
        for (const phone of phones) {
            assert.deepEqual(phone.errors, [], 'the page threw nothing');
        }
    } finally {
        await Promise.allSettled(phones.map((p) => p.close()));
        await host.stop();
    }
}

const joins = (host) => host.sent('join').map((e) => e.message);

describe('the page as files', () => {
    it('is plain HTML, CSS and JS within the budget, loading nothing else', () => {
        const files = readdirSync(pageDir);
        assert.deepEqual(files.sort(), ['index.html', 'pupil.css', 'pupil.js']);
        const bytes = files.reduce((n, f) => n + statSync(join(pageDir, f)).size, 0);
        assert.ok(bytes <= kPageBudget, `${bytes} bytes, over ${kPageBudget}`);
        const script = readFileSync(join(pageDir, 'pupil.js'), 'utf8');
        assert.doesNotMatch(script, /innerHTML|outerHTML|insertAdjacentHTML|document\.write|WebAssembly|eval\(/);
        const html = readFileSync(join(pageDir, 'index.html'), 'utf8');
        assert.doesNotMatch(html, /https?:\/\//, 'nothing from elsewhere: the class has no internet');
    });
});

describe('the page on a cheap phone over a busy network', () => {
    it('is ready to join within a second', async () => {
        await withClass(async ({ url }) => {
            const context = await chromium.browser.createBrowserContext();
            try {
                const page = await context.newPage();
                // A slow phone (the processor six times slower) on a crowded classroom Wi-Fi:
                // 150 ms each way and 1.6 Mbit/s down.
                await page.emulateCPUThrottling(6);
                await page.emulateNetworkConditions({ download: 200 * 1024, upload: 100 * 1024, latency: 150 });
                const started = Date.now();
                await page.goto(url, { waitUntil: 'load' });
                await page.waitForFunction(() => !document.getElementById('join').hidden, { timeout: 5000 });
                const ms = Date.now() - started;
                console.log(`# the join form ready in ${ms} ms on a throttled phone`);
                assert.ok(ms < 1000, `${ms} ms`);
            } finally {
                await context.close();
            }
        });
    });
});

describe('joining', () => {
    it('checks the room code and the name on the phone before sending anything', async () => {
        await withClass(async ({ host, open }) => {
            const phone = await open();
            const rows = [
                { name: 'a room code of three digits', room: '432', pupil: 'Ana', error: /four digits/ },
                { name: 'an empty name', room: kRoom, pupil: '   ', error: /Type your name/ },
                { name: 'seventeen code points', room: kRoom, pupil: '😀'.repeat(17), error: /at most 16/ },
                { name: 'a control character', room: kRoom, pupil: 'An\u0007a', error: /cannot be shown/ },
                { name: 'a format character', room: kRoom, pupil: 'An\u202ea', error: /cannot be shown/ },
            ];
            for (const row of rows) {
                await phone.join(row.room, row.pupil);
                assert.match(await phone.text('#join-error'), row.error, row.name);
                assert.equal(await phone.screen(), 'join', row.name);
            }
            assert.deepEqual(host.journal, [], 'nothing reached the host');
            // Sixteen code points (astral ones are two UTF-16 units each) and spaces trimmed go in.
            await phone.join(kRoom, `  ${'😀'.repeat(16)}  `);
            await phone.until('lobby');
            assert.deepEqual(joins(host), [{ type: 'join', room: kRoom, name: '😀'.repeat(16) }]);
        });
    });

    it('shows the name the room gave and the lobby count; a wrong room is refused with its reason', async () => {
        await withClass(async ({ host, open }) => {
            const ana = await open();
            await ana.join(kRoom, 'Ana');
            await ana.until('lobby');
            const second = await open();
            await second.join(kRoom, 'Ana');
            await second.until('lobby');
            assert.equal(await second.text('#lobby .me'), 'Ana 2');
            assert.equal(await second.text('#lobby-count'), '2 pupils in the room');

            const lost = await open();
            await lost.join('9999', 'Bo');
            await lost.until('refused');
            assert.equal(await lost.text('#f-reason'), 'That is not this room\'s code.');
            await lost.page.tap('#f-again');
            await lost.until('join');
            assert.equal(await lost.page.$eval('#join-go', (b) => b.disabled), false);
        });
    });

    it('shows a name that looks like markup as the letters typed', async () => {
        await withClass(async ({ open }) => {
            const phone = await open();
            await phone.join(kRoom, '<b>x</b>&amp;');
            await phone.until('lobby');
            assert.equal(await phone.text('#lobby .me'), '<b>x</b>&amp;');
            assert.equal(await phone.page.$$eval('#lobby .me b', (b) => b.length), 0);
        });
    });
});

describe('a question', () => {
    it('shows the five answers as text with the countdown, sends the tapped key once, then shows it taken', async () => {
        await withClass(async ({ host, open }) => {
            const phone = await open();
            await phone.join(kRoom, 'Ana');
            await phone.until('lobby');
            host.question(3, kAnswers, 20);
            await phone.until('question');
            const answers = await phone.answers();
            assert.deepEqual(answers.map((a) => a.text), kAnswers);
            assert.deepEqual(answers.map((a) => a.key), [1, 2, 3, 4, 5]);
            assert.ok(answers.every((a) => !a.disabled), 'all five can be tapped');
            assert.equal(await phone.page.evaluate(() => window.__owned), undefined, 'the markup did not run');
            assert.equal(await phone.page.$$eval('.answer img', (i) => i.length), 0);
            assert.equal(await phone.text('#q-number'), 'Question 3');
            const seconds = Number(await phone.text('#q-time'));
            assert.ok(seconds >= 18 && seconds <= 20, `countdown at ${seconds}`);
            // Five colours, one each: with no word on the bubbles' colours, in the keys' order.
            const colours = await phone.page.$$eval('.answer', (b) => b.map((x) => getComputedStyle(x).backgroundColor));
            assert.equal(new Set(colours).size, 5);

            await phone.tapAnswer(2);
            await phone.tapAnswer(4); // a second tap changes nothing
            await phone.page.keyboard.press('5');
            await phone.waitFor(() => document.querySelector('.answer[data-key="2"]').classList.contains('chosen'), undefined, 'the tapped answer marked');
            host.say('Ana', { type: 'taken', key: 2 });
            await phone.waitFor(() => document.getElementById('q-status').textContent === 'Your answer is in.', undefined, 'taken shown');
            assert.ok((await phone.answers()).every((a) => a.disabled));
            assert.deepEqual(host.sent('answer').map((e) => e.message), [{ type: 'answer', question: 3, key: 2 }]);

            host.closeQuestion();
            await phone.waitFor(() => document.getElementById('q-status').textContent.startsWith('Time is up'), undefined, 'time up');
        });
    });

    it('colours each button as its bubble, which goes by its place on the big screen, not its key', async () => {
        await withClass(async ({ host, open }) => {
            const phone = await open();
            await phone.join(kRoom, 'Ana');
            await phone.until('lobby');
            const background = () => phone.page.$$eval('.answer', (b) => b.map((x) => getComputedStyle(x).backgroundColor));
            host.question(1, kAnswers, 20);
            await phone.until('question');
            const byKey = await background(); // colours 0 to 4 in the keys' order
            host.question(2, kAnswers, 20, [3, 0, 4, 1, 2]);
            await phone.waitFor(() => document.getElementById('q-number').textContent === 'Question 2', undefined, 'question 2');
            assert.deepEqual(await background(), [byKey[3], byKey[0], byKey[4], byKey[1], byKey[2]]);
            host.question(3, kAnswers, 20, [9, 'x', -1, 1, 0]); // nonsense: the key's own colour
            await phone.waitFor(() => document.getElementById('q-number').textContent === 'Question 3', undefined, 'question 3');
            assert.deepEqual(await background(), [byKey[0], byKey[1], byKey[2], byKey[1], byKey[0]]);
        });
    });

    it('takes the answer by its number key too, and a new question opens the buttons again', async () => {
        await withClass(async ({ host, open }) => {
            const phone = await open();
            await phone.join(kRoom, 'Ana');
            await phone.until('lobby');
            host.question(1, kAnswers, 20);
            await phone.until('question');
            await phone.page.keyboard.press('4');
            await phone.waitFor(() => document.querySelector('.answer[data-key="4"]').classList.contains('chosen'), undefined, 'key 4 chosen');
            host.question(2, ['A', 'B', 'C', 'D', 'E'], 20);
            await phone.waitFor(() => !document.querySelector('.answer[data-key="1"]').disabled, undefined, 'buttons open for question 2');
            assert.ok((await phone.answers()).every((a) => !a.chosen && !a.disabled));
            await phone.tapAnswer(1);
            await phone.waitFor(() => document.querySelector('.answer[data-key="1"]').classList.contains('chosen'), undefined, 'key 1 chosen');
            assert.deepEqual(host.sent('answer').map((e) => [e.message.question, e.message.key]), [[1, 4], [2, 1]]);
        });
    });
});

describe('coming back', () => {
    it('a reload mid-question joins with the token, not the name, and can answer the same question', async () => {
        await withClass(async ({ host, open }) => {
            const phone = await open();
            await phone.join(kRoom, 'Ana');
            await phone.until('lobby');
            const token = host.pupil('Ana').token;
            host.question(2, kAnswers, 20);
            await phone.until('question');
            await phone.reload();
            await phone.until('question');
            assert.deepEqual(joins(host), [
                { type: 'join', room: kRoom, name: 'Ana' },
                { type: 'join', room: kRoom, token },
            ]);
            assert.equal(host.pupils.size, 1, 'the same pupil, not a second one');
            assert.equal(await phone.text('#lobby .me'), 'Ana');
            await phone.tapAnswer(3);
            await phone.waitFor(() => document.querySelector('.answer[data-key="3"]').classList.contains('chosen'), undefined, 'answer after the reload');
            assert.deepEqual(host.sent('answer').map((e) => [e.pupil, e.message.key]), [['Ana', 3]]);
        });
    });

    it('a dropped connection comes back on its own, with the token, and then a second time', async () => {
        await withClass(async ({ host, open }) => {
            const phone = await open();
            await phone.join(kRoom, 'Ana');
            await phone.until('lobby');
            const token = host.pupil('Ana').token;
            for (let drop = 1; drop <= 2; ++drop) {
                host.drop('Ana');
                const deadline = Date.now() + 15000;
                while (joins(host).length < drop + 1 && Date.now() < deadline) {
                    await new Promise((r) => setTimeout(r, 50));
                }
                await phone.waitFor(() => document.getElementById('link').textContent === '', undefined, 'the link back');
            }
            assert.deepEqual(joins(host).map((m) => m.token ?? m.name), ['Ana', token, token]);
            assert.equal(await phone.screen(), 'lobby');
        });
    });

    it('a token the host does not know goes back to the join form and is forgotten', async () => {
        await withClass(async ({ host, open }) => {
            const phone = await open();
            await phone.page.evaluate(() => localStorage.setItem('quillon.class', JSON.stringify({ room: '4321', name: 'Ana', token: 'ab'.repeat(16) })));
            await phone.reload();
            await phone.until('refused');
            assert.match(await phone.text('#f-reason'), /does not know you/);
            assert.equal(await phone.page.evaluate(() => localStorage.getItem('quillon.class')), null);
            await phone.page.tap('#f-again');
            await phone.until('join');
            // The name stays typed in, for joining afresh with one tap.
            assert.equal(await phone.page.$eval('#name', (el) => el.value), 'Ana');
            assert.equal(joins(host).length, 1, 'one try, no retrying a refusal');
        });
    });
});

describe('after the answers', () => {
    it('shows right or wrong with the points and place, then the podium with names as text', async () => {
        await withClass(async ({ host, open }) => {
            const phone = await open();
            await phone.join(kRoom, 'Ana');
            await phone.until('lobby');
            host.say('Ana', { type: 'result', right: true, points: 812, total: 2400, place: 2, streak: 3, answer: kMarkup });
            await phone.until('result');
            assert.equal(await phone.text('#r-verdict'), 'Right!');
            assert.equal(await phone.text('#r-points'), '+812 points');
            assert.equal(await phone.text('#r-total'), 'Total 2400 · place 2');
            assert.match(await phone.text('#r-streak'), /3 right in a row/);
            assert.equal(await phone.text('#r-answer'), `The answer: ${kMarkup}`);
            // A lobby count between questions updates the count and keeps the result up.
            host.say('Ana', { type: 'lobby', pupils: 3 });
            await phone.waitFor(() => document.getElementById('lobby-count').textContent === '3 pupils in the room', undefined, 'count');
            assert.equal(await phone.screen(), 'result');

            host.say('Ana', { type: 'result', right: false, points: 0, total: 2400, place: 3, streak: 0, answer: 'Paris' });
            await phone.waitFor(() => document.getElementById('r-verdict').textContent === 'Wrong', undefined, 'wrong');
            assert.equal(await phone.text('#r-streak'), '');

            const top = [{ name: kMarkup, total: 5400 }, { name: 'Bo', total: 3000 }, { name: 'Ana', total: 2400 }];
            host.say('Ana', { type: 'podium', top, place: 3, total: 2400 });
            await phone.until('podium');
            assert.deepEqual(await phone.page.$$eval('#p-top li .name', (n) => n.map((x) => x.textContent)), top.map((t) => t.name));
            assert.equal(await phone.text('#p-you'), 'You: place 3, 2400 points');
            assert.equal(await phone.page.evaluate(() => window.__owned), undefined);
        });
    });
});
