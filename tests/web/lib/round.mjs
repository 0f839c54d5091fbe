// One scripted round by touch, as a player on a phone plays it: Start, Math, then for each of
// the seven questions its Go button, one of its five bubbles and Skip; at the end panel the
// rewards, a character and the jump scare. Every tap goes to the middle of a target the game
// itself says is there (`window.quillon.targets()`), with one finger.

/// The bubble tapped for each question: a mix of places, so some are right and some wrong.
export const kAnswers = [1, 2, 3, 4, 5, 1, 2];
/// The character chosen on the rewards screen: not the first, so a lost choice shows.
export const kCharacter = 3;

const bubble = (q, k) => `Bubble ${q}.${k}`;

/// Taps the middle of a rectangle (or a point) until `done()` holds in the page: the review's
/// opening and closing are no journal's effects, the targets on offer say them.
async function tapUntil(game, at, done, what) {
    const start = Date.now();
    for (;;) {
        await game.page.touchscreen.tap(at.x, at.y);
        for (let k = 0; k < 20; ++k) {
            if (await game.evaluate(done)) {
                return;
            }
            await new Promise((r) => setTimeout(r, 50));
        }
        if (Date.now() - start > 15000) {
            const names = (await game.targets()).map((t) => t.name).join(', ');
            throw new Error(`${what}: not so 15 s on (offered now: ${names || 'nothing'})`);
        }
    }
}

const middle = (t) => ({ x: t.x + t.w / 2, y: t.y + t.h / 2 });
// Function sources for game.evaluate, which calls what it is given in the page.
const offersOnly = (name) => `() => { const n = window.quillon.targets().map((t) => t.name); return n.length === 1 && n[0] === ${JSON.stringify(name)}; }`;
const offersReview = `() => window.quillon.targets().some((t) => t.name === 'ReviewButton')`;

/// At the end panel, the round review by touch alone: its button opens it, and then the only
/// target is its Close, which closes it; opened again, a tap outside its sheet closes it too.
async function reviewByTouch(game, { shot, look }) {
    const open = async () => {
        const button = (await game.targets()).find((t) => t.name === 'ReviewButton');
        if (!button) {
            throw new Error('the end panel offers no ReviewButton');
        }
        await tapUntil(game, middle(button), offersOnly('ReviewClose'), 'the review open, only its Close on offer');
    };
    await open();
    const targets = await game.targets();
    look(targets);
    await shot('round review');
    await tapUntil(game, middle(targets[0]), offersReview, 'the review closed by its Close');
    await open();
    // The corner of the page, outside the sheet (it stands a little in from every edge).
    await tapUntil(game, { x: 4, y: 4 }, offersReview, 'the review closed by a tap outside its sheet');
}

/// Plays the round from the main menu. `shot(name)` is awaited at each step worth a picture;
/// `look(targets)` sees every list of targets the round read. Returns { endButton }.
export async function playRound(game, { shot, look }) {
    const offered = async (name) => {
        await game.offered(name);
        look(await game.targets());
    };
    await offered('StartButton');
    await shot('main menu');
    await game.tapTarget('StartButton', 'button-pressed "StartButton"');
    await offered('MathButton');
    await shot('quiz choice');
    await game.tapTarget('MathButton', 'button-pressed "MathButton"');
    for (let q = 1; q <= 7; ++q) {
        await offered(`Go ${q}`);
        if (q === 1) {
            await shot('question 1');
        }
        await game.tapTarget(`Go ${q}`, `button-pressed "Go ${q}"`);
        await offered(bubble(q, 1));
        if (q === 1) {
            await shot('bubbles of question 1');
        }
        await game.tapTarget(bubble(q, kAnswers[q - 1]), `tapped "Bubble ${q}.`);
        if (q === 1) {
            await shot('answer to question 1');
        }
        if (q < 7) {
            await offered('SkipButton');
            await game.tapTarget('SkipButton', 'button-pressed "SkipButton"');
        }
    }
    const endButton = await game.until(
        () => window.quillon.targets().map((t) => t.name).find((n) => n === 'WinRewards' || n === 'GameOverRewards'),
        undefined, 30000, 'the end panel\'s Rewards button offered');
    look(await game.targets());
    await shot('end of the round');
    await reviewByTouch(game, { shot, look });
    await game.tapTarget(endButton, `button-pressed "${endButton}"`);
    const character = `Character ${kCharacter} Button`;
    await offered(character);
    await shot('rewards');
    await game.tapTarget(character, `button-pressed "${character}"`);
    await offered('JumpscareButton');
    await game.tapTarget('JumpscareButton', 'button-pressed "JumpscareButton"');
    // Let the face lunge at the player for a third of a second (20 frames) before the picture.
    const frames = await game.frames();
    await game.until((f) => window.quillon.frames() >= f + 20, frames, 10000, 'frames of the jump scare');
    await shot('jump scare');
    return { endButton };
}
