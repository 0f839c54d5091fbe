#!/usr/bin/python3
"""font_cut.py SOURCE_FONT OUT_FONT ROOT: the page's font cut down to what the game can draw.

The page downloads its font, and the whole of it is most of the site's bytes; the game draws a
few hundred characters of it. The characters kept are
  - every character of the game's own sources: the quiz banks, the scenes' labels and buttons,
    the texts the components and the front ends write (a character is kept wherever it appears
    in a source file, and the escapes of a string literal count as the characters they make), so
    a text added to the game is in the next cut with no list to keep;
  - every character of the lesson files under data/ (sample lessons);
  - whole blocks a teacher's lesson may use: printable ASCII, the accented Latin of Latin-1
    and Latin Extended-A, Greek, Cyrillic, and the quotes, dashes and ellipsis of general
    punctuation. (The page's text has no shaping, so combining accents would not sit on their
    letters: the precomposed letters are what a lesson can use.)
Characters the source font has not are left out (the game's fallback box is drawn for them
either way). The glyphs' hinting, the kerning and the OpenType layout tables go: the page's text
renderer has no shaping and draws the outlines antialiased. Writes OUT_FONT and, beside it, OUT_FONT.chars: one code point a line in hex,
the characters asked for, for the test that checks the cut.

Needs fontTools (Debian: python3-fonttools).
"""

import os
import re
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

# Folders whose sources hold what the game draws, from the repository's root.
GAME_SOURCES = ['quiz', 'classroom', 'reactions', 'screens', 'scenes', 'app', 'platform']
SOURCE_ENDINGS = ('.cpp', '.hpp', '.h', '.cc')
# Where lesson files live, and what they end in.
LESSON_FOLDERS = ['data', 'lessons']
LESSON_ENDINGS = ('.toml', '.txt')

# Blocks kept whole for lessons, [first, last] code points.
LESSON_BLOCKS = [
    (0x0020, 0x007E),  # printable ASCII
    (0x00A0, 0x00FF),  # Latin-1 Supplement
    (0x0100, 0x017F),  # Latin Extended-A
    (0x0370, 0x03FF),  # Greek and Coptic
    (0x0400, 0x04FF),  # Cyrillic
    (0x2010, 0x2027),  # dashes, quotes, the bullet and the ellipsis of General Punctuation
    (0x20AC, 0x20AC),  # the euro sign
    (0xFFFD, 0xFFFD),  # the replacement character, drawn for bytes that are not UTF-8
]

# A C++ escape in a string literal that makes a byte or a code point.
ESCAPE = re.compile(r'\\(x[0-9A-Fa-f]+|u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|[0-7]{1,3})')
STRING_LITERAL = re.compile(r'"(?:[^"\\\n]|\\.)*"')


def literal_characters(text):
    """The characters the escapes of the string literals in `text` make: runs of byte escapes
    are read as UTF-8 (\\xce\\x95 is one Greek letter)."""
    out = set()
    for literal in STRING_LITERAL.findall(text):
        raw = bytearray()
        pos = 0
        body = literal[1:-1]
        for m in ESCAPE.finditer(body):
            raw += body[pos:m.start()].encode('utf-8')
            e = m.group(1)
            if e[0] in 'uU':
                raw += chr(int(e[1:], 16)).encode('utf-8')
            elif e[0] == 'x':
                raw.append(int(e[1:], 16) & 0xFF)
            else:
                raw.append(int(e, 8) & 0xFF)
            pos = m.end()
        raw += body[pos:].encode('utf-8')
        out.update(raw.decode('utf-8', errors='ignore'))
    return out


def files_under(root, folders, endings):
    for folder in folders:
        top = os.path.join(root, folder)
        for here, dirs, names in os.walk(top):
            dirs[:] = sorted(d for d in dirs if not d.startswith('.'))
            for name in sorted(names):
                if name.endswith(endings):
                    yield os.path.join(here, name)


def wanted_characters(root):
    chars = set()
    for path in files_under(root, GAME_SOURCES, SOURCE_ENDINGS):
        with open(path, encoding='utf-8', errors='ignore') as f:
            text = f.read()
        chars.update(c for c in text if ord(c) > 0x7E)
        chars.update(literal_characters(text))
    for path in files_under(root, LESSON_FOLDERS, LESSON_ENDINGS):
        with open(path, encoding='utf-8', errors='ignore') as f:
            chars.update(f.read())
    for first, last in LESSON_BLOCKS:
        chars.update(chr(c) for c in range(first, last + 1))
    return {ord(c) for c in chars if ord(c) >= 0x20 and ord(c) != 0x7F}


def main(argv):
    if len(argv) != 4:
        sys.stderr.write('usage: font_cut.py SOURCE_FONT OUT_FONT ROOT\n')
        return 2
    source, out, root = argv[1:]
    wanted = wanted_characters(root)
    has = set(TTFont(source).getBestCmap())
    kept = sorted(wanted & has)
    options = subset.Options()
    options.hinting = False
    # The page's text renderer has no shaping: it reads none of the OpenType layout tables.
    # (Nor the old 'kern' table, which the cut leaves out: a ninth of the font for pairs the
    # page has never kerned.)
    options.layout_features = []
    options.drop_tables += ['GSUB', 'GPOS', 'GDEF']
    options.name_IDs = ['*']
    options.notdef_outline = True
    options.glyph_names = False
    font = subset.load_font(source, options)
    cutter = subset.Subsetter(options)
    cutter.populate(unicodes=kept)
    cutter.subset(font)
    tmp = out + '.tmp'
    subset.save_font(font, tmp, options)
    os.replace(tmp, out)
    with open(out + '.chars', 'w', encoding='ascii') as f:
        f.write(''.join(f'{c:04X}\n' for c in kept))
    print(f'font cut: {len(kept)} characters of {len(has)}, '
          f'{os.path.getsize(source)} -> {os.path.getsize(out)} bytes')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
