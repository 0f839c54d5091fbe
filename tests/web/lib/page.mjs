// A page of the game in its own browser context, seen the way a player's phone sees it, and the
// few things the suite does to it: wait for the first picture, read the journal, find and tap
// what the game offers (through `window.quillon.targets()`, the game's own projection).
//
// Every read goes through a DevTools session of our own, never through puppeteer's evaluate:
// that one runs as a user gesture, and a page a script has "gestured" at may start its sound
// with no tap at all. So the only gestures the page ever gets are the suite's taps.

import { decodePng } from './picture.mjs';

/// Viewports of the phones the suite holds: a phone of 844×390 CSS pixels at density 3.
export const kPhoneLandscape = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
export const kPhonePortrait = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: false };
/// A desktop window as tall as it is wide is not a phone: it must not be told to turn.
export const kDesktopPortrait = { width: 600, height: 900, deviceScaleFactor: 1, isMobile: false, hasTouch: false, isLandscape: false };

const kReadyTime = 60000;     // ms from navigation to the first presented frame, at most
const kRetapTime = 2500;      // ms to wait for a tap's journal line before tapping again
const kStepTime = 30000;      // ms one step of a round may take, retaps included

/// Opens `url` in a new browser context of `browser` with `viewport`, collecting the console.
/// Resolves to a GamePage; the context goes with `close()`.
/// Every first picture seen: { fresh (a first visit of a new profile), ms }.
export const firstPictures = [];

export async function openGame(browser, url, viewport) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    const game = await GamePage.on(context, page);
    game.fresh = true;
    await page.setViewport(viewport);
    await game.goto(url);
    return game;
}

export class GamePage {
    /// A GamePage over `page` of `context`, with its own DevTools session.
    static async on(context, page) {
        return new GamePage(context, page, await page.createCDPSession());
    }

    constructor(context, page, session) {
        this.context = context;
        this.page = page;
        this.session = session;
        this.console = [];
        this.errors = [];
        this.fresh = false; // the page's first load is the first of its profile
        page.on('console', (m) => this.console.push(m.text()));
        page.on('pageerror', (e) => this.errors.push(String(e.message ?? e)));
    }

    /// `fn(arg)` run in the page, awaited, its value returned, with no user gesture.
    async evaluate(fn, arg) {
        const { result, exceptionDetails } = await this.session.send('Runtime.evaluate', {
            expression: `(${fn})(${arg === undefined ? '' : JSON.stringify(arg)})`,
            awaitPromise: true,
            returnByValue: true,
            userGesture: false,
        });
        if (exceptionDetails) {
            throw new Error(exceptionDetails.exception?.description ?? exceptionDetails.text);
        }
        return result.value;
    }

    async goto(url) {
        this.console.length = 0;
        await this.page.goto(url, { waitUntil: 'load' });
    }

    async reload() {
        this.console.length = 0;
        await this.page.reload({ waitUntil: 'load' });
    }

    /// Waits until `window.quillon.ready` has resolved: the first frame is on screen.
    async ready() {
        await this.until(() => window.quillon !== undefined, undefined, kReadyTime, 'window.quillon set');
        await this.until(() => {
            if (window.__quillonE2eReady === undefined) {
                window.__quillonE2eReady = false;
                window.quillon.ready.then(() => { window.__quillonE2eReady = true; });
            }
            return window.__quillonE2eReady;
        }, undefined, kReadyTime, 'window.quillon.ready resolved (the first frame presented)');
        const ms = await this.evaluate(() => window.quillon.firstPicture);
        if (typeof ms === 'number') {
            firstPictures.push({ fresh: this.fresh, ms });
        }
        this.fresh = false;
    }

    errorText() {
        return this.errors.length ? `; page errors: ${this.errors.slice(0, 3).join(' | ')}` : '';
    }

    async close() {
        await this.context.close();
    }

    journal() {
        return this.evaluate(() => window.quillon.journal());
    }

    targets() {
        return this.evaluate(() => window.quillon.targets());
    }

    frames() {
        return this.evaluate(() => window.quillon.frames());
    }

    audioState() {
        return this.evaluate(() => window.quillon.audioState());
    }

    /// Waits until the page's `fn(arg)` is truthy and returns its value.
    async until(fn, arg, timeout, what) {
        const start = Date.now();
        let last = '';
        for (;;) {
            try {
                const value = await this.evaluate(fn, arg);
                if (value) {
                    return value;
                }
            } catch (e) {
                last = `; last: ${e.message.split('\n')[0]}`; // a page between two documents, or a game not yet up
            }
            if (Date.now() - start > timeout) {
                throw new Error(`${what}: not within ${timeout} ms${last}${this.errorText()}`);
            }
            await new Promise((r) => setTimeout(r, 50));
        }
    }

    /// Waits for a console line matching `re`; returns it.
    async consoleLine(re, timeout, what) {
        const start = Date.now();
        for (;;) {
            const line = this.console.find((l) => re.test(l));
            if (line !== undefined) {
                return line;
            }
            if (Date.now() - start > timeout) {
                throw new Error(`${what}: no console line matching ${re} within ${timeout} ms${this.errorText()}`);
            }
            await new Promise((r) => setTimeout(r, 50));
        }
    }

    /// Number of journal lines holding `text`.
    async count(text) {
        return this.evaluate((t) => window.quillon.journal().filter((l) => l.includes(t)).length, text);
    }

    /// Taps the middle of the target `name` (or the first whose name passes `name` when it is a
    /// function's source) with one finger, and again while the journal has not gained a line
    /// holding `expect`; throws when no tap gets through within a step's time. Returns the target.
    async tapTarget(name, expect) {
        const before = await this.count(expect);
        const start = Date.now();
        let tapped = null;
        let lastTap = 0;
        for (;;) {
            if ((await this.count(expect)) > before) {
                return tapped;
            }
            if (Date.now() - start > kStepTime) {
                const names = (await this.targets()).map((t) => t.name).join(', ');
                throw new Error(`tapping ${name} brought no "${expect}" within ${kStepTime} ms ` +
                                `(${tapped ? 'tapped' : 'never offered'}; offered now: ${names || 'nothing'})${this.errorText()}`);
            }
            if (Date.now() - lastTap > kRetapTime) {
                const target = (await this.targets()).find((t) => t.name === name);
                if (target) {
                    await this.page.touchscreen.tap(target.x + target.w / 2, target.y + target.h / 2);
                    tapped = target;
                    lastTap = Date.now();
                }
            }
            await new Promise((r) => setTimeout(r, 50));
        }
    }

    /// Waits until `name` is among the targets; returns it.
    async offered(name, timeout = kStepTime) {
        return this.until((n) => window.quillon.targets().find((t) => t.name === n), name, timeout, `${name} offered`);
    }

    /// A screenshot of the viewport: { name, png, pic, at: [start, end] in page ms }.
    async shot(name) {
        const start = await this.evaluate(() => performance.now());
        const png = Buffer.from(await this.page.screenshot({ type: 'png' }));
        const end = await this.evaluate(() => performance.now());
        return { name, png, pic: decodePng(png), at: [start, end] };
    }
}
