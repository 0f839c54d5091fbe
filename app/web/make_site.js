#!/usr/bin/env node
// node make_site.js PAGE_DIR SITE_DIR: puts the page around the built game. Copies the page's
// files from PAGE_DIR into SITE_DIR (where quillon.js, quillon.wasm and quillon.data are),
// draws the icons, and writes sw.js with the list of every file of the site and a version that
// is the hash of them all. Beside each file that compresses it writes NAME.br and NAME.gz, made
// once here at the best setting, for scripts/serve-web to send to a browser that takes them (a
// pictures' PNG is compressed already and gets neither). No npm packages: node's own zlib and
// crypto.
'use strict';

const crypto = require('crypto');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const [pageDir, siteDir] = process.argv.slice(2);
if (!pageDir || !siteDir) {
  console.error('usage: make_site.js PAGE_DIR SITE_DIR');
  process.exit(2);
}

const COPIED = ['index.html', 'lessons.js', 'page.js', 'manifest.webmanifest'];
const BUILT = ['quillon.js', 'quillon.wasm', 'quillon.data'];

// ---- PNG ----------------------------------------------------------------------------------

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) {
    c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  }
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) {
    c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  }
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([length, body, crc]);
}

/// An RGBA picture of size × size as a PNG file.
function png(size, rgba) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(size, 0);
  header.writeUInt32BE(size, 4);
  header[8] = 8; // bits per channel
  header[9] = 6; // RGBA
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    rows[y * (size * 4 + 1)] = 0; // no filter
    rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows, { level: 9 })),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

// ---- the icon: an answer bubble with a worried face on the classroom's purple ---------------

function icon(size, margin) {
  const rgba = Buffer.alloc(size * size * 4);
  const paint = (x, y, [r, g, b], a) => {
    const i = (y * size + x) * 4;
    rgba[i] = Math.round(rgba[i] * (1 - a) + r * a);
    rgba[i + 1] = Math.round(rgba[i + 1] * (1 - a) + g * a);
    rgba[i + 2] = Math.round(rgba[i + 2] * (1 - a) + b * a);
    rgba[i + 3] = 255;
  };
  // Coverage of a disc, softened over a pixel at its edge.
  const disc = (x, y, cx, cy, r) => Math.max(0, Math.min(1, r - Math.hypot(x - cx, y - cy) + 0.5));
  const s = size * (1 - 2 * margin); // the drawing's own square inside the safe margin
  const o = size * margin;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      const u = (x + 0.5 - o) / s;
      const v = (y + 0.5 - o) / s;
      paint(x, y, [58 - 20 * v, 40 - 10 * v, 96 + 20 * v], 1);
      const px = s / 1; // coverage is in pixels of the drawing
      paint(x, y, [244, 197, 66], disc(u * px, v * px, 0.5 * px, 0.52 * px, 0.40 * px));
      paint(x, y, [255, 240, 190], 0.7 * disc(u * px, v * px, 0.36 * px, 0.36 * px, 0.09 * px));
      for (const ex of [0.38, 0.62]) {
        paint(x, y, [255, 255, 255], disc(u * px, v * px, ex * px, 0.47 * px, 0.085 * px));
        paint(x, y, [42, 26, 72], disc(u * px, v * px, ex * px, 0.49 * px, 0.04 * px));
      }
      paint(x, y, [42, 26, 72], disc(u * px, v * px, 0.5 * px, 0.70 * px, 0.07 * px));
    }
  }
  return png(size, rgba);
}

// ---- the site -----------------------------------------------------------------------------

fs.mkdirSync(path.join(siteDir, 'icons'), { recursive: true });
for (const name of COPIED) {
  fs.copyFileSync(path.join(pageDir, name), path.join(siteDir, name));
}
fs.writeFileSync(path.join(siteDir, 'icons', 'icon-192.png'), icon(192, 0));
fs.writeFileSync(path.join(siteDir, 'icons', 'icon-512.png'), icon(512, 0));
// A maskable icon keeps its drawing inside the middle 80 %, which every mask shape shows.
fs.writeFileSync(path.join(siteDir, 'icons', 'icon-maskable-512.png'), icon(512, 0.1));

const files = [...COPIED, ...BUILT.filter((name) => fs.existsSync(path.join(siteDir, name))),
  'icons/icon-192.png', 'icons/icon-512.png', 'icons/icon-maskable-512.png'];
const hash = crypto.createHash('sha256');
for (const name of files) {
  hash.update(name + '\0');
  hash.update(fs.readFileSync(path.join(siteDir, name)));
}
const version = hash.digest('hex').slice(0, 16);
const worker = fs.readFileSync(path.join(pageDir, 'sw.template.js'), 'utf8')
  .replace('@VERSION@', version)
  .replace('@FILES@', JSON.stringify(['./', ...files]));
fs.writeFileSync(path.join(siteDir, 'sw.js'), worker);

// ---- the compressed forms ------------------------------------------------------------------

const COMPRESSED_ALREADY = new Set(['.png']);

/// NAME.br and NAME.gz beside NAME, each written only when smaller than NAME itself; an old
/// one that no longer is goes.
function compress(name) {
  const file = path.join(siteDir, name);
  const bytes = fs.readFileSync(file);
  const forms = {
    '.br': () => zlib.brotliCompressSync(bytes, {
      params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
        [zlib.constants.BROTLI_PARAM_LGWIN]: zlib.constants.BROTLI_MAX_WINDOW_BITS,
      },
    }),
    '.gz': () => zlib.gzipSync(bytes, { level: zlib.constants.Z_BEST_COMPRESSION }),
  };
  for (const [ending, make] of Object.entries(forms)) {
    const packed = make();
    if (packed.length < bytes.length) {
      fs.writeFileSync(file + ending, packed);
    } else {
      fs.rmSync(file + ending, { force: true });
    }
  }
}

for (const name of [...files, 'sw.js']) {
  if (!COMPRESSED_ALREADY.has(path.extname(name))) {
    compress(name);
  }
}
console.log(`site: ${files.length + 1} files, version ${version}`);
