// The two processes the suite starts and stops itself: the site server and Chromium. Each is
// stopped by its own pid, on success, on failure and on Ctrl+C alike; nothing else is touched.

import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

const kServerStartTime = 15000; // ms for the server to print its address
const kStopTime = 5000;         // ms a process has to end after SIGTERM before it is killed
const kAddress = /^http:\/\/127\.0\.0\.1:([0-9]{1,5})\/$/;

const stoppers = new Set();

/// Stops everything still running; called on exit and on SIGINT/SIGTERM.
export async function stopAll() {
    await Promise.allSettled([...stoppers].map((stop) => stop()));
}

/// Sends `signal`, then SIGKILL when the child is still there after kStopTime. Resolves to how
/// it ended: { code, signal, killed }.
function stopChild(child, signal = 'SIGTERM') {
    return new Promise((resolve) => {
        if (child.exitCode !== null || child.signalCode !== null) {
            resolve({ code: child.exitCode, signal: child.signalCode, killed: false });
            return;
        }
        let killed = false;
        const kill = setTimeout(() => {
            killed = true;
            child.kill('SIGKILL');
        }, kStopTime);
        child.once('exit', (code, how) => {
            clearTimeout(kill);
            resolve({ code, signal: how, killed });
        });
        child.kill(signal);
    });
}

/// Starts `node <script> --port 0 <dir>` and reads the address from its first line.
/// Resolves to { url, port, stop(signal) }; rejects when the first line is not an address.
/// stop() resolves to how the server ended (see stopChild).
export function startServer(script, dir) {
    const child = spawn(process.execPath, [script, '--port', '0', dir], { stdio: ['ignore', 'pipe', 'pipe'] });
    const stop = async (signal) => {
        stoppers.delete(stop);
        return stopChild(child, signal);
    };
    stoppers.add(stop);
    let errors = '';
    child.stderr.on('data', (d) => { errors += d; });
    return new Promise((resolve, reject) => {
        let out = '';
        const fail = async (why) => {
            clearTimeout(timer);
            await stop();
            reject(new Error(`${script}: ${why}${errors ? `; it wrote: ${errors.trim()}` : ''}`));
        };
        const timer = setTimeout(() => fail(`printed no address in ${kServerStartTime} ms`), kServerStartTime);
        child.on('exit', (code, signal) => fail(`ended (${signal ?? code}) before printing its address`));
        child.stdout.on('data', (d) => {
            out += d;
            const end = out.indexOf('\n');
            if (end < 0) {
                return;
            }
            clearTimeout(timer);
            child.removeAllListeners('exit');
            child.stdout.removeAllListeners('data');
            child.stdout.resume();
            const line = out.slice(0, end);
            const m = kAddress.exec(line);
            if (!m) {
                fail(`its first line is ${JSON.stringify(line)}, not http://127.0.0.1:PORT/`);
                return;
            }
            resolve({ url: line, port: Number(m[1]), pid: child.pid, stop, exited: () => child.exitCode !== null || child.signalCode !== null });
        });
    });
}

/// Chromium, headless, with WebGL in software and audio allowed only after a gesture (as a
/// phone's browser does). Its profile is a temporary folder that goes when it is stopped.
/// Resolves to { browser, pid, stop() }.
export async function startChromium(executablePath) {
    const profile = mkdtempSync(join(tmpdir(), 'quillon-e2e-profile-'));
    const args = [
        '--use-angle=swiftshader',
        '--enable-unsafe-swiftshader',
        '--autoplay-policy=document-user-activation-required', // as a phone's browser: sound after a tap
        '--enable-precise-memory-info',
        '--no-first-run',
        '--no-default-browser-check',
        '--disable-background-timer-throttling',
        '--disable-renderer-backgrounding',
    ];
    if (process.getuid?.() === 0) {
        args.push('--no-sandbox'); // Chromium refuses to run as root with its sandbox
    }
    const browser = await puppeteer.launch({
        executablePath,
        headless: true,
        userDataDir: profile,
        args,
        handleSIGINT: false,
        handleSIGTERM: false,
        handleSIGHUP: false,
        protocolTimeout: 120000,
    });
    const pid = browser.process()?.pid;
    const stop = async () => {
        stoppers.delete(stop);
        try {
            await Promise.race([browser.close(), new Promise((r) => setTimeout(r, kStopTime))]);
        } finally {
            const child = browser.process();
            if (child) {
                await stopChild(child);
            }
            rmSync(profile, { recursive: true, force: true });
        }
    };
    stoppers.add(stop);
    return { browser, pid, stop };
}

/// Resident memory in KiB of each of `pid`'s descendants, by their Chromium process type
/// ("renderer", "gpu-process", ...): [{ pid, type, rssKiB }]. Linux only; [] elsewhere.
export function childMemory(pid) {
    const children = new Map();
    let entries = [];
    try {
        entries = readdirSync('/proc').filter((e) => /^[0-9]+$/.test(e));
    } catch {
        return [];
    }
    for (const e of entries) {
        try {
            const stat = readFileSync(`/proc/${e}/stat`, 'latin1');
            const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
            if (!children.has(parent)) {
                children.set(parent, []);
            }
            children.get(parent).push(Number(e));
        } catch {
            // it ended while we looked
        }
    }
    const out = [];
    const walk = (p) => {
        for (const c of children.get(p) ?? []) {
            try {
                // Chromium rewrites its command line as one string, so read the switches by pattern.
                const cmdline = readFileSync(`/proc/${c}/cmdline`, 'latin1');
                const type = /--type=([a-z-]+)/.exec(cmdline)?.[1] ?? 'browser';
                const utility = /--utility-sub-type=([A-Za-z.]+)/.exec(cmdline)?.[1];
                const status = readFileSync(`/proc/${c}/status`, 'latin1');
                const rss = Number(/VmRSS:\s+([0-9]+)/.exec(status)?.[1] ?? 0);
                out.push({ pid: c, type: utility ? `${type}:${utility}` : type, rssKiB: rss });
            } catch {
                // it ended while we looked
            }
            walk(c);
        }
    };
    walk(pid);
    return out;
}
