#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Build Shift-JIS benchmark corpora from real Japanese text (Debian's debian-reference-ja).

real.sjis   : the text as it is (kanji, kana, ASCII, columnar examples)
legacy.sjis : the same text as an old Shift-JIS system would hold it: ASCII letters,
              digits and symbols in full-width form, katakana in half-width form with
              separate voiced marks, blanks as full-width spaces in places.
Each is repeated to reach the requested size (MB)."""
import gzip, sys, unicodedata, os

def load():
    with gzip.open('/usr/share/debian-reference/debian-reference.ja.txt.gz', 'rt', encoding='utf-8') as f:
        return f.read()

def to_sjis(s):
    return s.encode('cp932', errors='replace')

def legacy(s):
    hw = {}
    for cp in range(0xFF61, 0xFFA0):
        c = chr(cp)
        fw = unicodedata.normalize('NFKC', c)
        if len(fw) == 1 and fw not in hw:
            hw[fw] = c
    out = []
    for ch in s:
        o = ord(ch)
        if 0x21 <= o <= 0x7E and (ch.isalnum() or ch in '()!?%&'):
            out.append(chr(o + 0xFEE0))
        elif ch in hw:
            out.append(hw[ch])
        else:
            d = unicodedata.normalize('NFD', ch)
            if len(d) == 2 and d[0] in hw and d[1] in '\u3099\u309a':
                out.append(hw[d[0]] + ('\uff9e' if d[1] == '\u3099' else '\uff9f'))
            else:
                out.append(ch)
    return ''.join(out)

def main():
    size = int(sys.argv[1]) if len(sys.argv) > 1 else 64
    dest = sys.argv[2] if len(sys.argv) > 2 else '.'
    text = load()
    for name, data in (('real.sjis', to_sjis(text)), ('legacy.sjis', to_sjis(legacy(text)))):
        reps = max(1, size * 1024 * 1024 // len(data))
        with open(os.path.join(dest, name), 'wb') as f:
            for _ in range(reps):
                f.write(data)
        print(name, reps * len(data))

main()
