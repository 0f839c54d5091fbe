// Phones for playing a class by hand: N phones in headless Chromium join the class at URL with
// ROOM and answer every question they are asked (each its own key) until the podium, writing a
// screenshot of the first phone at each phase into DIR. For looking at a class on the big
// screen (the window under Xvfb, the terminal in tmux) while the teacher plays it.
//
//   node tests/web/class/play_phones.mjs URL ROOM N DIR

import { join } from 'node:path';

import { startChromium, stopAll } from '../lib/processes.mjs';
import { Phone } from './phone.mjs';

const [url, room, count, dir] = process.argv.slice(2);
const kNames = ['Ana', 'Bo', 'Cy', 'Dee', 'Eve'];
for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, async () => { await stopAll(); process.exit(130); }); // Chromium goes too
}
const chromium = await startChromium(process.env.QUILLON_CHROMIUM ?? '/usr/bin/chromium');
try {
    const phones = [];
    for (let i = 0; i < Number(count); ++i) {
        const phone = await Phone.open(chromium.browser, url);
        await phone.join(room, kNames[i % kNames.length]);
        await phone.until('lobby');
        phones.push(phone);
    }
    console.log(`${phones.length} phones in`);
    for (let q = 1; ; ++q) {
        await phones[0].waitFor((n) => !document.getElementById('podium').hidden ||
            document.getElementById('q-number').textContent === `Question ${n}`, q, `question ${q}`, 600000);
        if (await phones[0].screen() === 'podium') {
            break;
        }
        await phones[0].screenshot(join(dir, `phone-q${q}.png`));
        for (const [i, phone] of phones.entries()) {
            await new Promise((r) => setTimeout(r, 700)); // a pupil thinks
            await phone.tapAnswer(((q + i) % 5) + 1);
        }
        console.log(`question ${q} answered`);
    }
    await phones[0].screenshot(join(dir, 'phone-podium.png'));
    console.log('podium');
} finally {
    await stopAll();
}
