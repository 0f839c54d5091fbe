// A stand-in for the class host, for playing the pupils' page on its own: it serves the page's
// files and speaks the class protocol (app/class_mode/class_link.hpp) over /ws with a WebSocket
// of its own (no library), and the test drives the round by hand: question, close, result,
// podium, a dropped connection. Every message from a phone goes into a journal, in order, so a
// test asserts on what the page sent and when.

import { createHash, randomBytes } from 'node:crypto';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join } from 'node:path';

const kFiles = {
    '/': ['index.html', 'text/html; charset=utf-8'],
    '/index.html': ['index.html', 'text/html; charset=utf-8'],
    '/pupil.css': ['pupil.css', 'text/css; charset=utf-8'],
    '/pupil.js': ['pupil.js', 'text/javascript; charset=utf-8'],
};
const kGuid = '258EAFA5-E914-47DA-95CA-C5AB0DC85B11';

/// One text frame from the host (unmasked, as a server sends).
function frame(text, opcode = 1) {
    const body = Buffer.from(text);
    let head;
    if (body.length < 126) {
        head = Buffer.from([0x80 | opcode, body.length]);
    } else {
        head = Buffer.alloc(4);
        head[0] = 0x80 | opcode;
        head[1] = 126;
        head.writeUInt16BE(body.length, 2);
    }
    return Buffer.concat([head, body]);
}

/// Reads the phone's frames out of `buffer`: { frames: [{opcode, text}], rest }.
function readFrames(buffer) {
    const frames = [];
    for (;;) {
        if (buffer.length < 2) {
            break;
        }
        let length = buffer[1] & 0x7f;
        let at = 2;
        if (length === 126) {
            if (buffer.length < 4) break;
            length = buffer.readUInt16BE(2);
            at = 4;
        } else if (length === 127) {
            if (buffer.length < 10) break;
            length = Number(buffer.readBigUInt64BE(2));
            at = 10;
        }
        const masked = (buffer[1] & 0x80) !== 0;
        const end = at + (masked ? 4 : 0) + length;
        if (buffer.length < end) {
            break;
        }
        const body = Buffer.from(buffer.subarray(at + (masked ? 4 : 0), end));
        if (masked) {
            for (let i = 0; i < body.length; ++i) {
                body[i] ^= buffer[at + (i % 4)];
            }
        }
        frames.push({ opcode: buffer[0] & 0x0f, text: body.toString() });
        buffer = buffer.subarray(end);
    }
    return { frames, rest: buffer };
}

export class MockHost {
    constructor(pageDir, room = '4321') {
        this.pageDir = pageDir;
        this.room = room;
        this.journal = [];      // { pupil (name or null), message } in the order they came
        this.pupils = new Map(); // token -> { name, total, socket }
        this.server = null;
    }

    /// Listens on 127.0.0.1 at a free port; resolves to the page's address.
    async start() {
        this.server = createServer((req, res) => this.serve(req, res));
        this.server.on('upgrade', (req, socket) => this.upgrade(req, socket));
        await new Promise((resolve) => this.server.listen(0, '127.0.0.1', resolve));
        this.url = `http://127.0.0.1:${this.server.address().port}/`;
        return this.url;
    }

    async stop() {
        for (const pupil of this.pupils.values()) {
            pupil.socket?.destroy();
        }
        this.server.closeAllConnections?.();
        await new Promise((resolve) => this.server.close(resolve));
    }

    serve(req, res) {
        const file = kFiles[req.url.split('?')[0]];
        if (!file) {
            res.writeHead(404).end();
            return;
        }
        res.writeHead(200, { 'Content-Type': file[1], 'Cache-Control': 'no-store' });
        res.end(readFileSync(join(this.pageDir, file[0])));
    }

    upgrade(req, socket) {
        if (req.url !== '/ws' || !req.headers['sec-websocket-key']) {
            socket.destroy();
            return;
        }
        const accept = createHash('sha1').update(req.headers['sec-websocket-key'] + kGuid).digest('base64');
        socket.write(`HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: ${accept}\r\n\r\n`);
        const connection = { socket, pupil: null };
        let pending = Buffer.alloc(0);
        socket.on('data', (data) => {
            const { frames, rest } = readFrames(Buffer.concat([pending, data]));
            pending = rest;
            for (const f of frames) {
                if (f.opcode === 8) {
                    socket.end(frame('', 8));
                } else if (f.opcode === 1) {
                    this.receive(connection, JSON.parse(f.text));
                }
            }
        });
        socket.on('error', () => {});
        socket.on('close', () => {
            if (connection.pupil && connection.pupil.socket === socket) {
                connection.pupil.socket = null;
            }
        });
    }

    receive(connection, message) {
        this.journal.push({ pupil: connection.pupil?.name ?? null, message });
        const say = (m) => connection.socket.write(frame(JSON.stringify(m)));
        if (message.type === 'ping') {
            say({ type: 'pong' });
            return;
        }
        if (message.type === 'join') {
            if (message.room !== this.room) {
                say({ type: 'refused', reason: 'That is not this room\'s code.' });
                connection.socket.end(frame('', 8));
                return;
            }
            let pupil;
            let token = message.token;
            if (token !== undefined) {
                pupil = this.pupils.get(token);
                if (!pupil) {
                    say({ type: 'refused', reason: 'This class does not know you: join again.' });
                    connection.socket.end(frame('', 8));
                    return;
                }
            } else {
                const taken = new Set([...this.pupils.values()].map((p) => p.name));
                let name = message.name;
                for (let n = 2; taken.has(name); ++n) {
                    name = `${message.name} ${n}`;
                }
                token = randomBytes(16).toString('hex');
                pupil = { name, total: 0, socket: null, token };
                this.pupils.set(token, pupil);
            }
            pupil.socket?.destroy();
            pupil.socket = connection.socket;
            connection.pupil = pupil;
            say({ type: 'joined', name: pupil.name, token });
            say({ type: 'lobby', pupils: this.pupils.size });
            if (this.current) {
                say(this.current);
            }
        }
    }

    /// The pupil called `name`.
    pupil(name) {
        return [...this.pupils.values()].find((p) => p.name === name);
    }

    /// Sends `message` to the pupil `name` (or to all when name is null).
    say(name, message) {
        const to = name === null ? [...this.pupils.values()] : [this.pupil(name)];
        for (const p of to) {
            p?.socket?.write(frame(JSON.stringify(message)));
        }
    }

    /// The bubbles are up: every phone gets the question (and a phone that joins now, too).
    question(number, answers, seconds, colours = undefined) {
        this.current = { type: 'question', question: number, answers, seconds, ...(colours ? { colours } : {}) };
        this.say(null, this.current);
    }

    closeQuestion() {
        this.current = null;
        this.say(null, { type: 'closed' });
    }

    /// Cuts the pupil's connection as a dropped Wi-Fi would (no close frame).
    drop(name) {
        this.pupil(name)?.socket?.destroy();
    }

    /// The messages from phones, oldest first, with who sent them.
    sent(type) {
        return this.journal.filter((e) => type === undefined || e.message.type === type);
    }
}
