// One class played to the end by three phones in headless Chromium against the real host:
// `quillon --class --frontend headless` on 127.0.0.1, the pupils' page as it serves it. The three
// join, the round starts when they are in, every phone answers every question, one phone reloads
// mid-round and comes back as itself with its score, every phone ends on the podium, and the
// host writes the CSV with the three of them. A screenshot of a phone at each phase goes to the
// shots folder (QUILLON_CLASS_SHOTS, else build/class-phones).
//
//   node tests/web/class/run.mjs phones_test.mjs   (QUILLON_GAME names the game; default build/dev)

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, it } from 'node:test';
import { fileURLToPath } from 'node:url';

import { startChromium, stopAll } from '../lib/processes.mjs';
import { Phone } from './phone.mjs';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');
const game = process.env.QUILLON_GAME ?? join(root, 'build/dev/app/quillon');
const shots = process.env.QUILLON_CLASS_SHOTS ?? join(root, 'build/class-phones');
const chromiumPath = process.env.QUILLON_CHROMIUM ?? '/usr/bin/chromium';
const kQuestions = 7;
const kStepTime = 60000;   // ms a question may take to come (Quillon's reaction, the teacher's Skip)
const kHostStart = 10000;  // ms for the host to print its address
const kAnswerTime = 8;     // seconds the pupils have (everyone answers sooner)
const kReloadAt = 3;       // the question one phone reloads in, before answering
const kNames = ['Ana', 'Bo', '<i>Cy</i>'];

let chromium;
let host;
let data;

/// The host on a free port of 127.0.0.1: resolves to { child, url, room, lines() }.
async function startHost() {
    for (let attempt = 0; attempt < 5; ++attempt) {
        const port = 20000 + Math.floor(Math.random() * 40000);
        const child = spawn(game, ['--class', '--frontend', 'headless', '--class-start', '3',
            '--class-bind', '127.0.0.1', '--class-port', String(port), '--answer-time', String(kAnswerTime),
            '--quiz', 'capitals', '--seed', '7'], {
            stdio: ['ignore', 'pipe', 'pipe'],
            env: { ...process.env, XDG_DATA_HOME: data },
        });
        let out = '';
        let errors = '';
        child.stdout.on('data', (d) => { out += d; });
        child.stderr.on('data', (d) => { errors += d; });
        const first = await new Promise((done) => {
            const timer = setTimeout(() => done(null), kHostStart);
            const look = () => {
                const end = out.indexOf('\n');
                if (end >= 0) {
                    clearTimeout(timer);
                    done(out.slice(0, end));
                }
            };
            child.stdout.on('data', look);
            child.on('exit', () => { clearTimeout(timer); done(null); });
        });
        const m = first && /^join (http:\/\/127\.0\.0\.1:[0-9]+\/) room ([0-9]{4})$/.exec(first);
        if (m) {
            return { child, url: m[1], room: m[2], lines: () => out.split('\n'), errors: () => errors };
        }
        child.kill('SIGTERM');
        if (!/in use/.test(errors)) {
            throw new Error(`the host did not start: first line ${JSON.stringify(first)}; it wrote: ${errors.trim()}`);
        }
    }
    throw new Error('no free port for the host in five tries');
}

function ended(child, timeout) {
    return new Promise((done, fail) => {
        if (child.exitCode !== null) {
            done(child.exitCode);
            return;
        }
        const timer = setTimeout(() => fail(new Error(`the host did not end within ${timeout} ms`)), timeout);
        child.once('exit', (code) => { clearTimeout(timer); done(code); });
    });
}

before(async () => {
    assert.ok(existsSync(game), `no game at ${game}: build the dev preset first`);
    data = mkdtempSync(join(tmpdir(), 'quillon-class-phones-'));
    mkdirSync(shots, { recursive: true });
    chromium = await startChromium(chromiumPath);
    host = await startHost();
});

after(async () => {
    if (host && host.child.exitCode === null) {
        host.child.kill('SIGTERM');
    }
    await stopAll();
    rmSync(data, { recursive: true, force: true });
});

/// The question number a phone shows, 0 when it shows none.
const shownQuestion = (phone) => phone.page.evaluate(() =>
    document.getElementById('question').hidden ? 0 : Number(document.getElementById('q-number').textContent.replace(/\D/g, '')));

it('three phones play a whole round, one reloading mid-round, to the podium and the CSV', async () => {
    const phones = [];
    for (const name of kNames) {
        const phone = await Phone.open(chromium.browser, host.url);
        phones.push(phone);
        if (phones.length === 1) {
            await phone.screenshot(join(shots, 'phone-1-join.png'));
        }
        await phone.join(host.room, name);
        if (phones.length < kNames.length) {
            await phone.until('lobby');
        } else {
            // The last one in starts the round: its first question may come at once.
            await phone.waitFor(() => !document.getElementById('lobby').hidden || !document.getElementById('question').hidden,
                undefined, 'the last phone in');
        }
        if (phones.length === 2) {
            await phones[0].screenshot(join(shots, 'phone-2-lobby.png'));
        }
    }
    assert.deepEqual(await Promise.all(phones.map((p) => p.text('#lobby .me'))), kNames);

    let totalBeforeReload = null;
    for (let q = 1; q <= kQuestions; ++q) {
        for (const phone of phones) {
            await phone.waitFor((n) => !document.getElementById('question').hidden &&
                document.getElementById('q-number').textContent === `Question ${n}`, q, `question ${q} on the phone`, kStepTime);
        }
        const answers = await phones[0].answers();
        assert.equal(answers.filter((a) => a.text !== '').length, 5, `question ${q} has five answers`);
        if (q === 1) {
            await phones[0].screenshot(join(shots, 'phone-3-question.png'));
        }
        if (q === kReloadAt) {
            totalBeforeReload = Number((await phones[1].text('#r-total')).match(/Total (\d+)/)[1]);
            await phones[1].reload();
            await phones[1].waitFor((n) => !document.getElementById('question').hidden &&
                document.getElementById('q-number').textContent === `Question ${n}`, q, 'the question again after the reload');
            assert.equal(await phones[1].text('#lobby .me'), kNames[1], 'the same name after the reload');
        }
        // Each phone its own key, so the class's tally has more than one answer in it; the
        // first phone's answer is taken while the others still think.
        const taken = (phone) => phone.waitFor(() => document.getElementById('q-status').textContent.includes('Your answer is in'),
            undefined, `question ${q}'s answer taken`);
        await phones[0].tapAnswer((q % 5) + 1);
        await taken(phones[0]);
        if (q === 1) {
            await phones[0].screenshot(join(shots, 'phone-4-taken.png'));
        }
        for (const [i, phone] of phones.entries()) {
            if (i > 0) {
                await phone.tapAnswer(((q + i) % 5) + 1);
            }
        }
        for (const phone of phones.slice(1)) {
            // Taken, or already past it: the last answer closes the question at once.
            await phone.waitFor(() => document.getElementById('q-status').textContent.includes('Your answer is in') ||
                !document.getElementById('result').hidden || !document.getElementById('podium').hidden,
                undefined, `question ${q}'s answer taken`);
        }
        for (const phone of phones) {
            // The last result is followed at once by the podium.
            await phone.waitFor(() => !document.getElementById('result').hidden || !document.getElementById('podium').hidden,
                undefined, `question ${q}'s result`, kStepTime);
        }
        if (q === 1) {
            await phones[0].screenshot(join(shots, 'phone-5-result.png'));
        }
        if (q === kReloadAt) {
            // The reloaded phone's total is its total before plus this question's points.
            const points = Number((await phones[1].text('#r-points')).match(/\d+/)[0]);
            const total = Number((await phones[1].text('#r-total')).match(/Total (\d+)/)[1]);
            assert.equal(total, totalBeforeReload + points, 'the score came back with the phone');
        }
    }
    for (const phone of phones) {
        await phone.until('podium', kStepTime);
    }
    await phones[0].screenshot(join(shots, 'phone-6-podium.png'));
    const podium = await phones[0].page.$$eval('#p-top li .name', (n) => n.map((x) => x.textContent));
    assert.equal(podium.length, 3);
    assert.deepEqual([...podium].sort(), [...kNames].sort(), 'the three on the podium, names as typed');

    assert.equal(await ended(host.child, 30000), 0, `the host's status; it wrote: ${host.errors()}`);
    const csvLine = host.lines().find((l) => l.startsWith('csv '));
    assert.ok(csvLine, `the host names its CSV: ${host.lines().join(' | ')}`);
    const csv = readFileSync(csvLine.slice(4), 'utf8');
    for (const name of kNames) {
        assert.ok(csv.includes(`"${name}"`), `${name} in the CSV:\n${csv}`);
    }
    const results = host.lines().find((l) => l.startsWith('results '));
    assert.ok(results && existsSync(results.slice(8)), 'the results file is there');
    for (const phone of phones) {
        assert.deepEqual(phone.errors, [], 'the page threw nothing');
    }
});
