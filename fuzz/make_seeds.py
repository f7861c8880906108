#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the fuzzers' generated seed corpora, OUT/<target>/, from the cases of the tests.

The tables of cases are read out of the test sources (their C++ string literals), so the
seeds follow the tests; a few seeds that the tables do not hold are added here. The fuzz build
runs it (python3 fuzz/make_seeds.py BUILD/fuzz/seeds) whenever a table changes; the seeds are
build products and never enter the repository, which keeps only the hand-picked seeds and the
regression inputs in fuzz/corpus/<target>/.
"""
import hashlib
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

TOKEN = re.compile(r'''
    (?P<comment>//[^\n]*)
  | (?P<string>"(?:[^"\\\n]|\\.)*"s?)
  | (?P<char>'(?:[^'\\\n]|\\.)')
  | (?P<number>-?\d+)
  | (?P<name>[A-Za-z_][A-Za-z_0-9:]*)
  | (?P<punct>[{}(),+;=\[\]<>])
  | (?P<space>\s+)
  | (?P<other>.)
''', re.X | re.S)

ESCAPES = {'n': 10, 'r': 13, 't': 9, '\\': 92, '"': 34, "'": 39, '0': 0, 'a': 7, 'b': 8,
           'f': 12, 'v': 11, '?': 63}


def literal_bytes(token):
    """The bytes of a C++ string literal token (with \\x taking every hex digit after it)."""
    body = token[1:token.rindex('"')]
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != '\\':
            out += c.encode('latin-1')
            i += 1
            continue
        e = body[i + 1]
        if e == 'x':
            j = i + 2
            while j < len(body) and body[j] in '0123456789abcdefABCDEF':
                j += 1
            out.append(int(body[i + 2:j], 16) & 0xFF)
            i = j
        elif e in '01234567':
            j = i + 1
            while j < len(body) and j < i + 4 and body[j] in '01234567':
                j += 1
            out.append(int(body[i + 1:j], 8) & 0xFF)
            i = j
        else:
            out.append(ESCAPES[e])
            i += 2
    return bytes(out)


def tokens(text):
    for m in TOKEN.finditer(text):
        kind = m.lastgroup
        if kind in ('comment', 'space'):
            continue
        yield kind, m.group()


def region(path, marker, occurrence=0):
    """The tokens of the brace initializer that follows marker (its occurrence-th time) in the
    file."""
    text = open(os.path.join(ROOT, path), encoding='latin-1').read()
    start = -1
    for _ in range(occurrence + 1):
        start = text.index(marker, start + 1)
    start += len(marker)
    toks = list(tokens(text[start:]))
    i = next(k for k, t in enumerate(toks) if t == ('punct', '{'))
    depth = 0
    for j in range(i, len(toks)):
        if toks[j] == ('punct', '{'):
            depth += 1
        elif toks[j] == ('punct', '}'):
            depth -= 1
            if depth == 0:
                return toks[i + 1:j]
    raise ValueError(marker)


def entries(toks):
    """The entries { ... } at the top level of an initializer, each a list of expressions,
    each expression a list of tokens."""
    result, depth, current, expression = [], 0, None, []
    for tok in toks:
        if tok == ('punct', '{'):
            depth += 1
            if depth == 1:
                current, expression = [], []
                continue
        elif tok == ('punct', '}'):
            depth -= 1
            if depth == 0:
                current.append(expression)
                result.append(current)
                continue
        if depth >= 1:
            if depth == 1 and tok == ('punct', ','):
                current.append(expression)
                expression = []
            else:
                expression.append(tok)
    return result


def value(expression, names):
    """The bytes of a string expression: literals, named pieces and std::string(lit, n),
    joined by + or side by side; None when it is anything else."""
    out = bytearray()
    i = 0
    while i < len(expression):
        kind, text = expression[i]
        if kind == 'string':
            out += literal_bytes(text)
        elif kind == 'name' and text in names:
            out += names[text]
        elif kind == 'name' and text == 'std::string' and i + 5 < len(expression) + 1:
            # std::string("...", n)
            try:
                lit, count = expression[i + 2][1], int(expression[i + 4][1])
            except (IndexError, ValueError):
                return None
            out += literal_bytes(lit)[:count]
            i += 6
            continue
        elif (kind, text) != ('punct', '+'):
            return None
        i += 1
    return bytes(out)


def first_strings(path, marker, names=None, occurrence=0):
    values = []
    for entry in entries(region(path, marker, occurrence)):
        for expression in entry:
            v = value(expression, names or {})
            if v is not None:
                values.append(v)
                break
    return values


def write_corpus(out, target, seeds):
    directory = os.path.join(out, target)
    os.makedirs(directory, exist_ok=True)
    for old in os.listdir(directory):
        if old.startswith('seed-'):
            os.remove(os.path.join(directory, old))
    unique = sorted(set(seeds))
    for seed in unique:
        name = 'seed-' + hashlib.sha1(seed).hexdigest()[:16]
        with open(os.path.join(directory, name), 'wb') as f:
            f.write(seed)


def converter_seeds():
    texts = []
    for entry in entries(region('tests/convert_examples_test.cpp', 'const std::vector<Case> cases =')):
        if len(entry) >= 3:
            v = value(entry[2], {})
            if v is not None:
                texts.append(v)
    texts.append(open(os.path.join(ROOT, 'examples', 'report.sjis'), 'rb').read())
    texts += [b'a \r\n', b'x\r', b'\r\n\r\n  \r\n', b'\x82\x60 \r\n', b'\xb6\r\n', b'\x81\r\n',
              b'\x1a\x82\x60  x', bytes(range(256))]
    seeds = []
    for text in texts:
        for flags in range(8):
            seeds.append(bytes([flags | 0xE0, 0]) + text)           # whole, big output block
        seeds.append(bytes([0x07, 1, 1]) + text)                    # byte by byte, 1-byte blocks
        seeds.append(bytes([0x1B, 3, 2, 3, 5]) + text)              # 2, 3, 5; flushed; no plain scan
        seeds.append(bytes([0x85, 2, 64, 65]) + text)               # around the plain scan's window
    return seeds


def matcher_seeds():
    names = {'L': b'\x7f'}
    seeds = []
    for entry in entries(region('tests/wildcard_match_test.cpp', 'const MatchCase match_cases[] =')):
        if len(entry) >= 2:
            pattern, name = value(entry[0], names), value(entry[1], names)
            if pattern is not None and name is not None:
                seeds.append(name + b'\0' + pattern)
    seeds += [b'a' * 40 + b'\0' + b'*a' * 20 + b'\x7fz}',
              b'abcdefgh.ijk\0' + b'*' * 300 + b'.*',
              b'x' * 200 + b'\0' + b'*\x7fx,xx}' * 10]
    return seeds


def splitter_seeds():
    texts = first_strings('tests/args_split_test.cpp', 'const SplitCase cases[] =')
    texts += first_strings('tests/args_split_test.cpp', 'const WordCase cases[] =')
    seeds = [bytes([0]) + t for t in texts]
    seeds += [bytes([2]) + b'*.c x?y [ab] {a,b}', bytes([4]) + b'C:\\PROG.EXE\0-n a.txt',
              bytes([4]) + b'\x83\x5cAB\x81\0x']
    # The host tail cases: lists of words, {{"a", "b"}, "a b"}.
    word_lists = []
    for entry in entries(region('tests/args_tail_test.cpp', 'const std::pair<Words, std::string> cases[] =')):
        words, piece = [], []
        for kind, text in entry[0]:
            if kind == 'string':
                piece.append(literal_bytes(text))
            elif text in (',', '}') and piece:
                words.append(b''.join(piece))
                piece = []
        if piece:
            words.append(b''.join(piece))
        word_lists.append(words)
    word_lists += [[b'-n', b'', b'a\rb'], [b'\\\\\\"x', b'\\\t"'], [b'\x81\r']]
    seeds += [bytes([1]) + b'\0'.join(words) for words in word_lists]
    return seeds


def config_seeds():
    contents = first_strings('tests/args_config_test.cpp',
                             'const std::pair<std::string, std::string> cases[] =', occurrence=1)
    contents += [b'', b'-f\n-n\n', b'-f\r\n-n\r\n', b'a\rb\n', b'a\r', b'a\r\r\nb', b'ab\0cd\nef\n',
                 b'ab\0cd\r\nef', b'a\0b\rc\nd', b'\0\n\0\n', b'a\x1a b', b'a\r\x1a', b'\x1a',
                 b'\x83\x5c\x82\xa0\n', b'x' * 300 + b'\n-n\n', b'"a\nb\n', b'*.c "x y"\n',
                 b'\x81\n\x81\r\n']
    seeds = [bytes([0]) + c for c in contents]
    seeds += [bytes([3, 1, 2, 255]) + c for c in contents[:8]]
    seeds += [bytes([0xF8, 0]) + b'long line of the configuration ']
    return seeds


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: make_seeds.py OUT_DIR')
    out = sys.argv[1]
    write_corpus(out, 'converter', converter_seeds())
    write_corpus(out, 'matcher', matcher_seeds())
    write_corpus(out, 'splitter', splitter_seeds())
    write_corpus(out, 'config', config_seeds())


if __name__ == '__main__':
    sys.exit(main())
