#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes generated text for the tests that compare whole runs of the program: make_text.py
KIND KILOBYTES SEED > FILE.

sjis : Shift-JIS lines in every form the converter meets: dense legacy text (full-width ASCII,
       half-width katakana with their voiced marks), kanji, runs of blanks and full-width
       spaces, the full stop and comma, CR LF and LF line ends, broken characters (a lead byte
       before a byte that cannot follow it, a lead byte alone at a line end) and lines that
       end in a lead byte before the line feed, so that the character takes the line feed.
legacy : dense legacy text: the same lines without their runs of plain ASCII, so that nearly
       every character has work to do.
sjis-cuts : the same as sjis with half the lines ending in a lead byte before the line feed,
       for the tests of where a long text may be cut.
utf8 : the same text in UTF-8, with broken sequences of its own (a stray continuation byte,
       a sequence cut short, an over-long form).
eucjp : the same text in EUC-JP, with broken characters of its own (a lead before a byte that
       completes nothing, 0x8E or 0x8F before the line end, a lone 0x8E 0x8F pair).
The same KIND, size and seed give the same bytes."""
import random
import sys

HALF_KANA = bytes(range(0xA6, 0xDE))
KANJI = ['\u65e5', '\u672c', '\u8a9e', '\u6587', '\u5b57', '\u5217', '\u8868', '\u5e45']


def sjis_piece(rng, kinds=14):
    kind = rng.randrange(kinds)
    if kind == 0:
        return b' ' * rng.choice([1, 2, 3, 7, 33, 70])
    if kind == 1:
        return bytes([0x82, rng.randrange(0x4F, 0x9B)])  # full-width digits and letters
    if kind == 2:
        # half-width katakana, now and then with a voiced or semi-voiced mark
        return bytes([rng.choice(HALF_KANA)]) + rng.choice([b'', b'', b'\xde', b'\xdf'])
    if kind == 3:
        return rng.choice(KANJI).encode('cp932')
    if kind == 4:
        return b'\x81\x40' * rng.randrange(1, 4)  # full-width spaces
    if kind == 5:
        return rng.choice([b'\x81\x42', b'\x81\x41', b'\x81\x69', b'\x81\x6a', b'\x81\x60'])
    if kind == 6:
        return bytes([rng.choice([0x81, 0x9F, 0xE0, 0xFC]), rng.choice([0x0A, 0x20, 0x7F, 0x0D])])
    if kind == 7:
        return rng.choice([b'\x82\xa0', b'\x83\x4a', b'\x83\x7c'])  # hiragana and katakana
    return bytes(rng.choice(b'abcdefghijklmnopqrstuvwxyz0123456789.,:;-') for _ in range(rng.randrange(1, 9)))


def sjis_line(rng, lead_ends=1, kinds=14):
    """A line; lead_ends lines in ten end in a lead byte before the line feed."""
    body = b''.join(sjis_piece(rng, kinds) for _ in range(rng.randrange(0, 40)))
    end = rng.randrange(10)
    if end == 0:
        return body + b'\r\n'
    if end <= lead_ends:
        return body + bytes([rng.choice([0x81, 0x88, 0x9F, 0xE0, 0xEA, 0xFC])]) + b'\n'
    if end == lead_ends + 1:
        return body + b'\x81\x40  \r\n'
    return body + b'\n'


def utf8_line(rng):
    text = sjis_line(rng).decode('cp932', errors='replace').replace('\ufffd', '?')
    data = text.encode('utf-8')
    broken = rng.randrange(12)
    if broken == 0:
        data += b'\x80'
    elif broken == 1:
        data = b'\xe3\x81' + data
    elif broken == 2:
        data += b'\xc0\xaf'
    return data


def eucjp_line(rng):
    text = sjis_line(rng).decode('cp932', errors='replace').replace('\ufffd', '?')
    data = text.encode('euc_jp', errors='replace')
    broken = rng.randrange(12)
    if broken == 0:
        data = b'\xa3\x41' + data
    elif broken == 1:
        data = data.rstrip(b'\r\n') + rng.choice([b'\x8e', b'\x8f', b'\x8f\xb0']) + b'\n'
    elif broken == 2:
        data = b'\x8e\x8f' + data
    return data


def main():
    kind, kilobytes, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(seed)
    line = {
        'sjis': sjis_line,
        'legacy': lambda rng: sjis_line(rng, kinds=8),
        'sjis-cuts': lambda rng: sjis_line(rng, lead_ends=5),
        'utf8': utf8_line,
        'eucjp': eucjp_line,
    }[kind]
    out = bytearray()
    while len(out) < kilobytes * 1024:
        out += line(rng)
    sys.stdout.buffer.write(out)


main()
