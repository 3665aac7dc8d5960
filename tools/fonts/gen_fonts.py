#!/usr/bin/env python3
"""Builds the program's texts and its two glyph tables from texts.txt and Debian's bitmap fonts.

  src/render/texts.{h,cpp}        the texts of tools/fonts/texts.txt as GB2312 byte escapes, so
                                  that no compiler needs to know the character set
  src/render/text_font_data.cpp   12 x 12 GB2312 glyphs from the 12-pixel strike of WenQuanYi
                                  Bitmap Song (xfonts-wqy, wenquanyi_9pt.pcf) and 6 x 12 ASCII
                                  glyphs from Schumacher Clean 6x12 (xfonts-base, clR6x12.pcf.gz)
  src/render/lunar_font_data.cpp  8 x 12 lunar-label glyphs narrowed from the same Song glyphs
  tools/fonts/gb2312_text.cpp     UTF-8 to GB2312 for every character of both fonts, for tests
                                  and tools that write their own texts

The index of the text font is rebuilt from the [text font] part of texts.txt. Hand-drawn glyphs,
the fixed ones and the touch-ups, are read from text_glyphs.txt and lunar_glyphs.txt next to this
script and replace the derived ones. Needs pcf2bdf; run from anywhere:

  python3 tools/fonts/gen_fonts.py            # writes both tables
  python3 tools/fonts/gen_fonts.py --show     # also prints every glyph as art
  python3 tools/fonts/gen_fonts.py --check    # writes nothing, fails on a difference
"""
import argparse
import gzip
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.normpath(os.path.join(HERE, '..', '..'))
sys.path.insert(0, os.path.join(TOP, 'tools'))
import generated  # noqa: E402
SONG_PCF = '/usr/share/fonts/X11/misc/wenquanyi_9pt.pcf'
CLEAN_PCF = '/usr/share/fonts/X11/misc/clR6x12.pcf.gz'
ROWS = 12

# Texts whose double-byte characters make up the index, in this order (a NAME is from texts.txt,
# anything else stands for itself).
DOUBLE_BYTE_SOURCES = ['STUDIO_TEXT', 'TITLE_TEXT', 'AUTHOR_TEXT', 'MENU_LABELS', 'WEEKDAY_CHARS',
                       '月', '星期', 'RIGHTS_TEXT', 'NOTICE_TEXT', 'YEAR_PROMPT_TEXT',
                       'STEM_CHARS', 'BRANCH_CHARS', 'ZODIAC_CHARS']
ASCII_BASE = '- 0123456789.:()'
ASCII_SOURCES = ['EMAIL_TEXT', 'PHONE_TEXT', 'STUDIO_TEXT', 'TITLE_TEXT', 'AUTHOR_TEXT']
LUNAR_INDEX = '一二三四五六七八九十廿闰初正冬腊月星期日'


def listed_text(name):
    """One text of texts.txt by name, read ahead of the rest for the almanac index below."""
    with open(os.path.join(HERE, 'texts.txt'), encoding='utf-8') as f:
        m = re.search(rf'^{name} "([^"]*)"$', f.read(), re.M)
    if not m:
        sys.exit(f'texts.txt: no {name}')
    return m.group(1)


# The almanac page's festival and solar-term names (texts.txt); their characters the lunar index
# lacks get a second index of their own, searched two bytes at a time, so the first one stays as
# it is.
ALMANAC_NAMES = (listed_text('ALMANAC_FESTIVAL_NAMES') + '\\0' + listed_text('ALMANAC_TERM_NAMES')).split('\\0')
LUNAR_ALMANAC_INDEX = ''.join(dict.fromkeys(ch for name in ALMANAC_NAMES for ch in name
                                            if ch not in LUNAR_INDEX))
# Characters in neither font that tests write to see them skipped.
TEST_ONLY_CHARS = '龙'


def read_bdf(pcf_path):
    """Glyphs of a PCF font by code point: (bbx, rows as ints, bits per row)."""
    with tempfile.TemporaryDirectory() as tmp:
        src = pcf_path
        if pcf_path.endswith('.gz'):
            src = os.path.join(tmp, 'font.pcf')
            with gzip.open(pcf_path, 'rb') as f, open(src, 'wb') as out:
                out.write(f.read())
        bdf = subprocess.run(['pcf2bdf', src], check=True, capture_output=True).stdout
    glyphs, cur = {}, None
    for line in bdf.decode('latin-1').splitlines():
        p = line.split()
        if not p:
            continue
        if p[0] == 'ENCODING':
            cur = {'code': int(p[1])}
        elif cur is not None and p[0] == 'BBX':
            cur['bbx'] = tuple(int(v) for v in p[1:5])
        elif cur is not None and p[0] == 'BITMAP':
            cur['rows'] = []
        elif cur is not None and p[0] == 'ENDCHAR':
            glyphs[cur['code']] = cur
            cur = None
        elif cur is not None and 'rows' in cur:
            cur['rows'].append(p[0])
    return glyphs


def place(glyph, width, top_y, shift, what):
    """The glyph as ROWS lists of width 0/1 pixels; cell row r holds the font's y = top_y - r."""
    w, h, xo, yo = glyph['bbx']
    cell = [[0] * width for _ in range(ROWS)]
    for i, text in enumerate(glyph['rows']):
        bits = int(text, 16)
        nbits = len(text) * 4
        y = yo + h - 1 - i
        for c in range(w):
            if bits >> (nbits - 1 - c) & 1:
                r, col = top_y - y, xo + c + shift
                if not (0 <= r < ROWS and 0 <= col < width):
                    sys.exit(f'{what}: ink at row {r}, column {col} is outside the cell')
                cell[r][col] = 1
    return cell


def read_art(path, width):
    """Hand-drawn glyphs: a line '== X' names the character, then 12 rows of '#' and '.'; lines
    starting with // are comments."""
    art, name, rows = {}, None, []
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if line.startswith('== '):
                name, rows = line[3:], []
                if len(name) != 1:
                    sys.exit(f'{path}:{n}: one character per glyph')
            elif name is not None and line and line[0] in '#.':
                if len(line) != width or set(line) - set('#.'):
                    sys.exit(f'{path}:{n}: a row is {width} of "#" and "."')
                rows.append([1 if c == '#' else 0 for c in line])
                if len(rows) == ROWS:
                    art[name], name = rows, None
            elif line.strip() and not line.startswith('//'):
                sys.exit(f'{path}:{n}: neither a glyph row, a "== X" line nor a // comment')
    if name is not None:
        sys.exit(f'{path}: glyph {name} has fewer than {ROWS} rows')
    return art


def read_texts():
    """texts.txt as {part: [(name, text, comment lines)]}, in the file's order."""
    path = os.path.join(HERE, 'texts.txt')
    parts, part, comments, names = {}, None, [], set()
    with open(path, encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            line = line.rstrip('\n')
            m = re.fullmatch(r'\[([a-z ]+)\]', line)
            if m:
                part, comments = m.group(1), []
                parts[part] = []
                continue
            if line.startswith('//'):
                comments.append(line[2:].strip())
                continue
            if not line.strip():
                comments = []
                continue
            m = re.fullmatch(r'([A-Z][A-Z0-9_]*) "((?:[^"\\]|\\0)*)"', line)
            if not m or part is None:
                sys.exit(f'{path}:{n}: expected [part], // comment or NAME "text" (\\0 the only escape)')
            if m.group(1) in names:
                sys.exit(f'{path}:{n}: {m.group(1)} is named twice')
            names.add(m.group(1))
            text = m.group(2).replace('\\0', '\0')
            try:
                text.encode('gb2312')
            except UnicodeEncodeError as e:
                sys.exit(f'{path}:{n}: "{text[e.start]}" is not in GB2312')
            parts[part].append((m.group(1), text, comments))
            comments = []
    for want in ('text font', 'lunar font'):
        if want not in parts:
            sys.exit(f'{path}: no [{want}] part')
    return parts


def drawn_chars(name, text):
    """The characters a text puts on the screen: a NUL ends a slot, a format's %X directive
    becomes digits."""
    if name.endswith('_FORMAT'):
        text = re.sub(r'%.', '0', text)
    return [ch for ch in text if ch != '\0']


def build_index(parts):
    texts = {name: text for name, text, _ in parts['text font']}
    double, ascii_part = [], list(ASCII_BASE)
    for source in DOUBLE_BYTE_SOURCES:
        for ch in texts.get(source, source):
            if ord(ch) >= 0x80 and ch not in double:
                double.append(ch)
    for source in ASCII_SOURCES:
        for ch in texts[source]:
            if ord(ch) < 0x80 and ch not in ascii_part:
                ascii_part.append(ch)
    for name, text in texts.items():
        for ch in drawn_chars(name, text):
            if ch not in double and ch not in ascii_part:
                sys.exit(f'{name}: "{ch}" would be missing from the index')
    for name, text, _ in parts['lunar font']:
        for ch in drawn_chars(name, text):
            if ch not in LUNAR_INDEX + LUNAR_ALMANAC_INDEX:
                sys.exit(f'{name}: "{ch}" is not in the lunar font\'s index nor the almanac\'s')
    for ch in double:
        b = ch.encode('gb2312')
        if len(b) != 2 or min(b) < 0xA1:
            sys.exit(f'"{ch}" is not a GB2312 character with both bytes A1h or above')
    return double, ascii_part


def column_bits(cell, c):
    return tuple(row[c] for row in cell)


def narrow(cell11):
    """Song glyph (columns 0-10) to 8 columns: merge the most alike neighbouring columns until the
    ink is round(8W/11) wide, centre it, and make 12 rows by doubling the row of least ink."""
    inked = [c for c in range(12) if any(row[c] for row in cell11)]
    first, last = inked[0], inked[-1]
    cols = [list(column_bits(cell11, c)) for c in range(first, last + 1)]
    target = max(1, round(8 * len(cols) / 11))
    while len(cols) > target:
        def cost(i):
            a, b = cols[i], cols[i + 1]
            return (sum(x != y for x, y in zip(a, b)), -sum(a) - sum(b))
        i = min(range(len(cols) - 1), key=cost)
        cols[i:i + 2] = [[x | y for x, y in zip(cols[i], cols[i + 1])]]
    left = (8 - len(cols)) // 2
    out = [[0] * 8 for _ in range(ROWS)]
    for k, col in enumerate(cols):
        for r in range(ROWS):
            out[r][left + k] = col[r]
    # The Song design uses rows 0-10 and the lunar cell has 12: an inner row of least ink, the
    # lowest of equals, is doubled, which lengthens vertical strokes and keeps every bar one pixel.
    body = out[:11]
    inked_rows = [r for r in range(11) if any(body[r])]
    inner = range(inked_rows[0] + 1, inked_rows[-1]) or inked_rows
    r = min(inner, key=lambda r: (sum(body[r]), -r))
    return body[:r + 1] + [body[r]] + body[r + 1:]


def row_bytes(row):
    out = []
    for k in range(0, len(row), 8):
        v = 0
        for c in range(8):
            v = v << 1 | (row[k + c] if k + c < len(row) else 0)
        out.append(v)
    return out


def art_lines(cell):
    return [''.join('#' if p else '.' for p in row) for row in cell]


def hex_rows(cell):
    return ', '.join(','.join(f'0x{b:02X}' for b in row_bytes(row)) for row in cell)


def header(sources):
    return ('// Generated by tools/fonts/gen_fonts.py; do not edit, rerun it and compare.\n'
            f'// Sources: {sources}.\n')


SONG_NOTICE = """\
// The 12 x 12 GB2312 glyphs are the 12-pixel strike of WenQuanYi Bitmap Song:
//   Copyright (C) 2004-2007, WenQuanYi's Board of Trustees and Qianqian Fang.
//   GPL-2 with a font embedding exception that covers documents only; as part of this program the
//   glyphs are under the program's licence (GPL-2.0-or-later, see LICENSE and docs/FONT-NOTICE).
"""
CLEAN_NOTICE = """\
// The 6 x 12 ASCII glyphs are derived from Schumacher Clean 6x12:
//   Copyright 1989 Dale Schumacher, 1999 Robert Brady.
//   Permission to use, copy, modify, and distribute this software and its documentation for any
//   purpose and without fee is hereby granted, provided that the above copyright notice appear in
//   all copies and that both that copyright notice and this permission notice appear in
//   supporting documentation, and that the name of Dale Schumacher not be used in advertising or
//   publicity pertaining to distribution of the software without specific, written prior
//   permission. Dale Schumacher makes no representations about the suitability of this software
//   for any purpose. It is provided "as is" without express or implied warranty.
"""


def c_string(text):
    """text in GB2312 as C string literals: ASCII as itself, other bytes as hex escapes. A literal
    closes after an escape that a hex digit would otherwise continue."""
    out, escaped = '"', False
    for b in text.encode('gb2312'):
        ch = chr(b)
        if b >= 0x80 or b < 0x20:
            out += f'\\x{b:02X}'
            escaped = True
            continue
        if escaped and ch in '0123456789abcdefABCDEF':
            out += '" "'
        out += {'\\': '\\\\', '"': '\\"'}.get(ch, ch)
        escaped = False
    return out + '"'


def utf8_comment(text):
    return text.replace('\0', '\\0')


def index_lines(chars, per_line, indent, end=''):
    """A long index as one literal a line, each with its UTF-8 beside it; end follows the last."""
    lines = []
    for k in range(0, len(chars), per_line):
        piece = ''.join(chars[k:k + per_line])
        last = k + per_line >= len(chars)
        lines.append(f'{indent}{c_string(piece)}{end if last else ""}  // {piece}')
    return lines


def write_text_font(path, double, ascii_part, glyphs):
    out = [header('wenquanyi_9pt.pcf, clR6x12.pcf.gz, tools/fonts/text_glyphs.txt and '
                  'tools/fonts/texts.txt'), '//\n', SONG_NOTICE, '//\n', CLEAN_NOTICE,
           '#include "render/text_font.h"\n\n',
           '// The double-byte characters first, each at an even offset, then the ASCII ones.\n',
           'const char text_font_index[] =\n',
           '\n'.join(index_lines(double, 14, '    ')) + '\n',
           f'    {c_string("".join(ascii_part))};\n\n',
           '// 12 bytes for every byte of the index, at 12 times the offset of the character.\n',
           '// Double-byte: rows 0-11 of (left byte, right byte). ASCII: rows 0-11, one byte each.\n',
           'const uint8_t text_font[] = {\n']
    offset = 0
    out.append(f'    //          {"  ".join(f"r{r:<8}" for r in range(ROWS))}\n'.rstrip() + '\n')
    for ch in double:
        out.append(f'    /* {offset:3} {ch} */ {hex_rows(glyphs[ch])},\n')
        offset += 2
    out.append(f'    //          {"  ".join(f"r{r:<3}" for r in range(ROWS))}\n'.rstrip() + '\n')
    for ch in ascii_part:
        out.append(f"    /* {offset:3} {ch!r:>3} */ {hex_rows(glyphs[ch])},\n")
        offset += 1
    out.append('};\n\nstatic_assert(sizeof(text_font) == 12 * (sizeof(text_font_index) - 1),\n'
               '              "12 bytes of glyph for every byte of the index");\n')
    generated.write(path, ''.join(out))


def write_lunar_font(path, glyphs):
    out = [header('wenquanyi_9pt.pcf and tools/fonts/lunar_glyphs.txt'), '//\n', SONG_NOTICE,
           '#include "render/lunar_font.h"\n\n',
           'const char lunar_font_index[] =\n',
           '\n'.join(index_lines(LUNAR_INDEX, 14, '    ', ';')) + '\n\n',
           '// Glyph k belongs to character k of the index: rows 0-11, all 8 columns usable.\n',
           'const uint8_t lunar_font[] = {\n',
           f'    //         {"  ".join(f"r{r:<3}" for r in range(ROWS))}\n'.rstrip() + '\n']
    for k, ch in enumerate(LUNAR_INDEX):
        out.append(f'    /* {k:2} {ch} */ {hex_rows(glyphs[ch])},\n')
    out.append('};\n\nstatic_assert(sizeof(lunar_font) == 12 * (sizeof(lunar_font_index) - 1) / 2,\n'
               '              "12 bytes of glyph for every character of the index");\n')
    out += write_lunar_almanac(glyphs)
    generated.write(path, ''.join(out))


def write_lunar_almanac(glyphs):
    """The almanac's glyphs: the index as GB2312 byte escapes, which no execution charset changes."""
    escapes = ''.join(''.join(f'\\x{b:02X}' for b in ch.encode('gb2312')) for ch in LUNAR_ALMANAC_INDEX)
    out = ['\n// The almanac page\'s festival and solar-term characters:\n',
           f'// {LUNAR_ALMANAC_INDEX}\n',
           '#include "render/lunar_almanac_font.h"\n\n',
           f'const char lunar_almanac_index[] = "{escapes}";\n\n',
           'const uint8_t lunar_almanac_font[] = {\n',
           f'    //         {"  ".join(f"r{r:<3}" for r in range(ROWS))}\n'.rstrip() + '\n']
    for k, ch in enumerate(LUNAR_ALMANAC_INDEX):
        out.append(f'    /* {k:2} {ch} */ {hex_rows(glyphs[ch])},\n')
    out.append('};\n\nstatic_assert(sizeof(lunar_almanac_font) == 12 * (sizeof(lunar_almanac_index) - 1) / 2,\n'
               '              "12 bytes of glyph for every character of the almanac index");\n')
    return out


def write_texts(header_path, source_path, parts):
    decl = [header('tools/fonts/texts.txt'),
            '// The texts the program puts on the screen, GB2312 in the program. Their byte lengths\n'
            '// matter; tools/fonts/texts.txt says where.\n',
            '#pragma once\n']
    body = [header('tools/fonts/texts.txt'), '#include "render/texts.h"\n']
    for part in ('text font', 'lunar font'):
        decl.append(f'\n// Drawn with the {part}.\n')
        body.append('\n')
        for name, text, comments in parts[part]:
            size = len(text.encode('gb2312')) + 1
            decl += [f'// {c}\n' for c in comments]
            decl.append(f'extern const char {name}[{size}];  // {utf8_comment(text)}\n')
            body.append(f'const char {name}[{size}] = {c_string(text)};  // {utf8_comment(text)}\n')
    generated.write(header_path, ''.join(decl))
    generated.write(source_path, ''.join(body))


def write_test_table(path, chars):
    out = [header('tools/fonts/texts.txt, the two fonts\' indexes'),
           '#include "gb2312_text.h"\n\n',
           '// Every character of both fonts and a few of neither: its code point and GB2312 bytes.\n',
           'const gb2312_char GB2312_CHARS[] = {\n']
    for ch in chars:
        b = ch.encode('gb2312')
        out.append(f'    {{0x{ord(ch):04X}, 0x{b[0]:02X}, 0x{b[1]:02X}}},  // {ch}\n')
    out.append('};\n\nconst int GB2312_CHAR_COUNT = sizeof GB2312_CHARS / sizeof GB2312_CHARS[0];\n')
    generated.write(path, ''.join(out))


def show(title, glyphs, order):
    print(f'== {title}')
    for ch in order:
        print(f'-- {ch}')
        print('\n'.join(art_lines(glyphs[ch])))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('--song', default=SONG_PCF)
    ap.add_argument('--clean', default=CLEAN_PCF)
    ap.add_argument('--show', action='store_true', help='print every glyph as art')
    ap.add_argument('--check', action='store_true',
                    help='write nothing; fail naming the first difference from the committed files')
    ap.add_argument('--show-derived', action='store_true',
                    help='print the lunar glyphs as derived, before the hand-drawn ones replace them')
    args = ap.parse_args()
    generated.start(args.check)

    song = read_bdf(args.song)
    clean = read_bdf(args.clean)
    parts = read_texts()
    double, ascii_part = build_index(parts)

    text_art = read_art(os.path.join(HERE, 'text_glyphs.txt'), 12)
    ascii_art = read_art(os.path.join(HERE, 'ascii_glyphs.txt'), 6)
    glyphs = {}
    for ch in double:
        # Song's designs sit in rows and columns 0 to 10 of the cell.
        glyphs[ch] = text_art.get(ch) or place(song[ord(ch)], 16, 9, 0, ch)
    for ch in ascii_part:
        # Clean's baseline is under row 8; one column to the right its digits fill columns 1-5.
        glyphs[ch] = ascii_art.get(ch) or place(clean[ord(ch)], 8, 8, 1, ch)
    for ch, cell in glyphs.items():
        limit = 12 if ord(ch) >= 0x80 else 6
        if any(row[c] for row in cell for c in range(limit, len(cell[0]))):
            sys.exit(f'"{ch}" has ink right of column {limit - 1}')
    for ch in list(text_art) + list(ascii_art):
        if ch not in glyphs:
            sys.exit(f'hand-drawn "{ch}" is not in the index')

    lunar_art = read_art(os.path.join(HERE, 'lunar_glyphs.txt'), 8)
    lunar_all = LUNAR_INDEX + LUNAR_ALMANAC_INDEX
    derived = {ch: narrow(place(song[ord(ch)], 12, 9, 0, ch)) for ch in lunar_all}
    lunar = {ch: lunar_art.get(ch) or derived[ch] for ch in lunar_all}
    for ch in lunar_art:
        if ch not in lunar_all:
            sys.exit(f'hand-drawn lunar "{ch}" is not in the index')

    write_text_font(os.path.join(TOP, 'src', 'render', 'text_font_data.cpp'),
                    double, ascii_part, glyphs)
    write_lunar_font(os.path.join(TOP, 'src', 'render', 'lunar_font_data.cpp'), lunar)
    write_texts(os.path.join(TOP, 'src', 'render', 'texts.h'),
                os.path.join(TOP, 'src', 'render', 'texts.cpp'), parts)
    table = []
    for ch in double + list(LUNAR_INDEX) + list(LUNAR_ALMANAC_INDEX) + list(TEST_ONLY_CHARS):
        if ch not in table:
            table.append(ch)
    write_test_table(os.path.join(HERE, 'gb2312_text.cpp'), table)
    if args.show:
        show('text font', glyphs, double + ascii_part)
        show('lunar font', lunar, lunar_all)
    if args.show_derived:
        show('lunar font as derived', derived, lunar_all)
    return generated.finish()


if __name__ == '__main__':
    sys.exit(main())
