#!/usr/bin/python3
"""font_cut_test.py CUT_FONT SOURCE_FONT ROOT LIBRARY...: the page's font cut holds every
character the game can draw.

The characters checked are found apart from how the cut found its own: every text compiled into
the game's own libraries as built for the page (the string literals in the data of their wasm
objects, or of their bitcode where the link optimises across them, which hold the banks, the scenes' labels and the components' texts; the libraries
of others, such as the font renderer's tables of scripts, are not the game's texts), every
character of the lesson files under ROOT/data, and
the whole of the blocks a lesson may use (Latin-1, Latin Extended-A, Greek, Cyrillic). A
character the source font lacks cannot be in the cut, and is left out of the check.
"""

import os
import re
import subprocess
import sys
import unicodedata

from fontTools.ttLib import TTFont

LESSON_BLOCKS = [(0x0020, 0x007E), (0x00A0, 0x017F), (0x0370, 0x03FF), (0x0400, 0x04FF)]


def leb(data, i):
    value, shift = 0, 0
    while True:
        byte = data[i]
        i += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if byte < 0x80:
            return value, i


def data_sections(wasm):
    """The data sections of one wasm module (an object file of a library counts)."""
    assert wasm[:4] == b'\0asm', 'not a wasm module'
    i = 8
    while i < len(wasm):
        section = wasm[i]
        size, i = leb(wasm, i + 1)
        if section == 11:
            yield wasm[i:i + size]
        i += size


def archive_members(path):
    """The members of a static library (an `ar` archive)."""
    data = open(path, 'rb').read()
    assert data[:8] == b'!<arch>\n', f'{path} is not a static library'
    i = 8
    while i + 60 <= len(data):
        size = int(data[i + 48:i + 58].decode().strip())
        yield data[i + 60:i + 60 + size]
        i += 60 + size + (size & 1)


# The disassembler of the compiler's own LLVM (emscripten's clang is LLVM 14's), for members
# kept as bitcode until the link (link-time optimisation).
LLVM_DIS = next((p for p in ('/usr/lib/llvm-14/bin/llvm-dis', '/usr/bin/llvm-dis-14', '/usr/bin/llvm-dis')
                 if os.path.exists(p)), None)


def bitcode_constants(member):
    """The bytes of the string constants of one bitcode member, as the disassembler spells
    them (c"..." with \\XX for the bytes it escapes)."""
    assert LLVM_DIS, 'no llvm-dis to read a bitcode member with (llvm-14)'
    text = subprocess.run([LLVM_DIS, '-', '-o', '-'], input=member, capture_output=True, check=True).stdout
    for literal in re.findall(rb'c"((?:[^"\\]|\\[0-9A-Fa-f]{2})*)"', text):
        yield re.sub(rb'\\([0-9A-Fa-f]{2})', lambda m: bytes([int(m.group(1), 16)]), literal)


def member_data(member):
    """The data of one member of a library: a wasm object's data sections, or a bitcode
    object's string constants."""
    if member[:4] == b'\0asm':
        yield from data_sections(member)
    elif member[:4] == b'BC\xc0\xde':
        yield from bitcode_constants(member)


def compiled_texts(libraries):
    """The NUL-ended strings of the libraries' data that read as text: UTF-8, nothing but
    printable characters, and words (a space in them, or three
    letters or more), which the odd bytes of a table of numbers never are."""
    out = []
    for library in libraries:
        for member in archive_members(library):
            for section in member_data(member):
                # Each literal may be a segment of its own, its header's bytes before it: a
                # control byte ends a text as a NUL does.
                for run in re.split(rb'[\x00-\x08\x0b-\x1f]', section):
                    try:
                        text = run.decode('utf-8')
                    except UnicodeDecodeError:
                        continue
                    printable = all(not unicodedata.category(c).startswith('C') or c in '\n\t' for c in text)
                    words = ' ' in text or sum(c.isalpha() for c in text) >= 3
                    if printable and words:
                        out.append(text)
    return out


def main(argv):
    cut_font, source_font, root, *libraries = argv[1:]
    cut = set(TTFont(cut_font).getBestCmap())
    source = set(TTFont(source_font).getBestCmap())
    failures = []

    texts = compiled_texts(libraries)
    if len(texts) < 10:
        failures.append(f'only {len(texts)} texts found in the libraries: the check would prove nothing')
    for text in texts:
        missing = sorted({c for c in text if ord(c) in source and ord(c) not in cut})
        if missing:
            failures.append(f'the game\'s text {text[:60]!r} needs {"".join(missing)!r}, not in the cut')

    for here, _, names in os.walk(os.path.join(root, 'data')):
        for name in names:
            if name.endswith(('.toml', '.txt')):
                path = os.path.join(here, name)
                text = open(path, encoding='utf-8', errors='ignore').read()
                missing = sorted({c for c in text if ord(c) in source and ord(c) not in cut and c >= ' '})
                if missing:
                    failures.append(f'the lesson file {path} needs {"".join(missing)!r}, not in the cut')

    for first, last in LESSON_BLOCKS:
        missing = [chr(c) for c in range(first, last + 1) if c in source and c not in cut]
        if missing:
            failures.append(f'U+{first:04X}..U+{last:04X}: {"".join(missing)!r} not in the cut')

    for f in failures:
        print(f)
    print(f'{len(texts)} compiled texts checked; the cut holds {len(cut)} of the font\'s {len(source)} characters')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
