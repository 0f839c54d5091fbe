// Screenshots as pixels, and the two questions the suite asks of them: is this picture all but
// blank, and do two pictures differ. Chromium's screenshots are 8-bit, non-interlaced PNGs (RGB
// or RGBA); node's zlib inflates them, so no picture library is needed.

import { inflateSync } from 'node:zlib';

const kSignature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

/// A PNG file's pixels: { width, height, channels (3 or 4), data (rows of width * channels) }.
export function decodePng(file) {
    if (!file.subarray(0, 8).equals(kSignature)) {
        throw new Error('not a PNG file');
    }
    let width = 0;
    let height = 0;
    let channels = 0;
    const idat = [];
    for (let at = 8; at < file.length;) {
        const length = file.readUInt32BE(at);
        const type = file.toString('latin1', at + 4, at + 8);
        const body = file.subarray(at + 8, at + 8 + length);
        if (type === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            const [depth, colourType, , , interlace] = body.subarray(8, 13);
            channels = { 2: 3, 6: 4 }[colourType] ?? 0;
            if (depth !== 8 || channels === 0 || interlace !== 0) {
                throw new Error(`PNG of depth ${depth}, colour type ${colourType}, interlace ${interlace}: ` +
                                'only 8-bit RGB or RGBA without interlace is read');
            }
        } else if (type === 'IDAT') {
            idat.push(body);
        } else if (type === 'IEND') {
            break;
        }
        at += 12 + length;
    }
    const raw = inflateSync(Buffer.concat(idat));
    const stride = width * channels;
    const data = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const row = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const out = y * stride;
        for (let x = 0; x < stride; ++x) {
            const left = x >= channels ? data[out + x - channels] : 0;
            const up = y > 0 ? data[out - stride + x] : 0;
            const upLeft = x >= channels && y > 0 ? data[out - stride + x - channels] : 0;
            let predicted = 0;
            switch (filter) {
            case 0: break;
            case 1: predicted = left; break;
            case 2: predicted = up; break;
            case 3: predicted = (left + up) >> 1; break;
            case 4: {
                const p = left + up - upLeft;
                const pa = Math.abs(p - left);
                const pb = Math.abs(p - up);
                const pc = Math.abs(p - upLeft);
                predicted = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
                break;
            }
            default: throw new Error(`PNG row ${y} has an unknown filter ${filter}`);
            }
            data[out + x] = (row[x] + predicted) & 0xff;
        }
    }
    return { width, height, channels, data };
}

/// About 40 000 pixels spread evenly over the picture, as [r, g, b] triples.
function samples(pic) {
    const step = Math.max(1, Math.floor(Math.sqrt((pic.width * pic.height) / 40000)));
    const out = [];
    for (let y = 0; y < pic.height; y += step) {
        for (let x = 0; x < pic.width; x += step) {
            const i = (y * pic.width + x) * pic.channels;
            out.push([pic.data[i], pic.data[i + 1], pic.data[i + 2]]);
        }
    }
    return out;
}

/// How much is in a picture: the number of distinct colours (at 4 bits a channel, so noise in
/// the lowest bits does not count) and the standard deviation of the brightness (0 to 255).
export function variety(pic) {
    const colours = new Set();
    let sum = 0;
    let squares = 0;
    const all = samples(pic);
    for (const [r, g, b] of all) {
        colours.add(((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
        const luma = 0.299 * r + 0.587 * g + 0.114 * b;
        sum += luma;
        squares += luma * luma;
    }
    const mean = sum / all.length;
    return { colours: colours.size, spread: Math.sqrt(Math.max(0, squares / all.length - mean * mean)) };
}

/// Whether a picture is all but blank: a handful of colours, or all of one brightness. A
/// cleared canvas, a letterbox around a cleared view, or a single-colour overlay is; the game's
/// rooms are not, nor its jump scare (pixel art: a dozen colours, of very different brightness).
export function blank(pic) {
    const { colours, spread } = variety(pic);
    return colours < 6 || spread < 8;
}

/// The mean difference of two pictures of the same size, 0 to 255 a channel.
export function difference(a, b) {
    if (a.width !== b.width || a.height !== b.height) {
        return 255;
    }
    const sa = samples(a);
    const sb = samples(b);
    let sum = 0;
    for (let i = 0; i < sa.length; ++i) {
        sum += Math.abs(sa[i][0] - sb[i][0]) + Math.abs(sa[i][1] - sb[i][1]) + Math.abs(sa[i][2] - sb[i][2]);
    }
    return sum / (3 * sa.length);
}
