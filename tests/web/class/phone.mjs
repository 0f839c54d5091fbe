// One pupil's phone for the class tests: a browser context of its own (its own localStorage, as
// a second phone has), a phone's viewport, and waits on what the page shows.

import { kPhonePortrait } from '../lib/page.mjs';

const kWait = 15000; // ms a step may take before the test fails

export class Phone {
    static async open(browser, url) {
        const context = await browser.createBrowserContext();
        const page = await context.newPage();
        const phone = new Phone(context, page);
        page.on('pageerror', (e) => phone.errors.push(e.message));
        // The browser's own line for a connection refused (a host gone, a reconnection tried) is
        // not the page's fault; anything else said as an error is.
        page.on('console', (m) => {
            if (m.type() === 'error' && !m.text().startsWith('WebSocket connection to')) {
                phone.errors.push(m.text());
            }
        });
        await page.setViewport({ ...kPhonePortrait, deviceScaleFactor: 1 });
        await page.goto(url, { waitUntil: 'load' });
        return phone;
    }

    constructor(context, page) {
        this.context = context;
        this.page = page;
        this.errors = [];
    }

    async close() {
        await this.context.close();
    }

    /// The id of the screen showing ("join", "lobby", "question", ...).
    screen() {
        return this.page.evaluate(() => [...document.querySelectorAll('.screen')].find((s) => !s.hidden)?.id ?? '');
    }

    /// Waits until the screen `id` shows; rejects with what shows instead.
    async until(id, timeout = kWait) {
        try {
            await this.page.waitForFunction((s) => !document.getElementById(s).hidden, { timeout, polling: 50 }, id);
        } catch (e) {
            throw new Error(`the phone did not show "${id}" within ${timeout} ms: it shows "${await this.screen()}"${this.errors.length ? `; page errors: ${this.errors.join(' | ')}` : ''}`);
        }
    }

    /// Waits until `fn()` in the page is truthy.
    async waitFor(fn, arg, what, timeout = kWait) {
        try {
            await this.page.waitForFunction(fn, { timeout, polling: 50 }, arg);
        } catch (e) {
            throw new Error(`${what}: not within ${timeout} ms (screen "${await this.screen()}")`);
        }
    }

    text(selector) {
        return this.page.$eval(selector, (el) => el.textContent);
    }

    async join(room, name) {
        await this.page.$eval('#room', (el, v) => { el.value = v; }, room);
        await this.page.$eval('#name', (el, v) => { el.value = v; }, name);
        await this.page.tap('#join-go');
    }

    /// The five answer buttons: [{ key, text, disabled, chosen }].
    answers() {
        return this.page.$$eval('.answer', (buttons) => buttons.map((b) => ({
            key: Number(b.dataset.key),
            text: b.querySelector('.text').textContent,
            disabled: b.disabled,
            chosen: b.classList.contains('chosen'),
        })));
    }

    tapAnswer(key) {
        return this.page.tap(`.answer[data-key="${key}"]`);
    }

    async reload() {
        await this.page.reload({ waitUntil: 'load' });
    }

    screenshot(path) {
        return this.page.screenshot({ path, type: 'png' });
    }
}
