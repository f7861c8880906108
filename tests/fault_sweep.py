#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Makes every system call of colfit fail, one at a time, at every point where it is made.

Four representative runs are traced once without faults (a conversion from a file, one from a
pipe, an installed copy with a configuration file, a wildcard word over a small tree). For each
system call of the list below the run makes, every errno that the call can plausibly give and
every N from 1 to the number of times the program itself makes the call, the run is repeated
under `strace -e inject=CALL:error=ERRNO:when=N`. Calls made by the dynamic loader before the
program's own code runs are counted (the faultless trace's stacks tell them apart) and left out:
their failures end the process before colfit starts.

Each outcome is one of:
  same     status 0, standard output and standard error byte for byte those of the faultless run;
  left out (the wildcard run, EACCES on listing or examining what the walk reaches) status 0,
           no message, the output of the faultless run without the files that the entry would
           have given: a directory that may not be read, or an entry that may not be examined,
           yields nothing;
  failed   status 1, one of the program's own messages on standard error, standard output a
           prefix of the faultless output (never for EINTR but on mmap, which the C library's
           allocator makes and cannot make again, nor for EAGAIN on read and write:
           those are retried, so only "same" will do);
  finding  anything else: a signal, a hang, status 0 with other output or a message, status 1
           without a message or with output that is not a prefix, any other status.

By hand the whole sweep is run (no --budget). CI gives a budget: that many points, spread over
every run, call and errno, chosen by the seed. The exit status is 1 when there is a finding.

  tests/fault_sweep.py [--program build/colfit] [--budget N] [--seed S] [--jobs J]
                       [--markdown FILE] [--keep DIR]
"""

import argparse
import collections
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from concurrent.futures import ThreadPoolExecutor

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The calls swept, each with the errnos it can give in these runs, and EINTR on every one that
# reports an errno: the host's rule is to make every call again after an interruption but
# close (which releases its descriptor either way). brk reports its failure by the break it
# gives back, not by an errno; its failure, and the pseudo-call "memory", are that one result.
CALL_ERRNOS = {
    "openat": ["EINTR", "EACCES", "EMFILE", "ENFILE", "ENOMEM", "EIO"],
    "read": ["EINTR", "EAGAIN", "EIO", "ENOMEM"],
    "write": ["EINTR", "EAGAIN", "EIO", "ENOSPC", "EFBIG", "EPIPE"],
    "close": ["EINTR", "EIO", "ENOSPC"],
    "fstat": ["EINTR", "EIO", "ENOMEM", "EOVERFLOW"],
    "newfstatat": ["EINTR", "EIO", "ENOMEM", "EACCES", "EOVERFLOW"],
    "getdents64": ["EINTR", "EIO", "ENOMEM"],
    "readlink": ["EINTR", "EIO", "ENOMEM", "EACCES"],
    "brk": ["ENOMEM"],
    "mmap": ["EINTR", "ENOMEM", "EAGAIN"],
    # Not one call: the heap runs out for good, every brk from the Nth growth on and every
    # mmap of the program failing.
    "memory": ["ENOMEM"],
    "lseek": ["EINTR", "EIO", "EOVERFLOW"],
    "poll": ["EINTR", "ENOMEM"],
}

# Injected errors that the program must ride out: the call is made again.
SYSTEM_CALLS = [call for call in CALL_ERRNOS if call != "memory"]

# mmap is made by the C library's allocator, which takes any failure for want of memory: an
# interrupted mapping may end the run with the memory message, never in any other way.
RETRIED = ({("EINTR", call) for call in CALL_ERRNOS if call != "mmap"}
           | {("EAGAIN", "read"), ("EAGAIN", "write")})

# The program's own messages: the "can't" family, its memory message and the argument layer's.
MESSAGE = re.compile(
    rb"\A(?:[^\n]*: can't [a-z]+ `[^\n]*'[^\n]*\.\n|[^\n]*: memory exhausted\.\n"
    rb"|xargs: not enought mem\r\n)\Z")


def sample_text():
    """About 150 KB of Shift-JIS columns: the shipped report, repeated, with its lines numbered."""
    with open(os.path.join(SOURCE_DIR, "examples", "report.sjis"), "rb") as f:
        report = f.read()
    lines = []
    number = 0
    while sum(map(len, lines)) < 150_000:
        for line in report.splitlines(keepends=True):
            lines.append(b"%06d  " % number + line)
            number += 1
    return b"".join(lines)


class Run:
    """One representative run: its arguments, working directory and standard input."""

    def __init__(self, name, argv, cwd, stdin_bytes=None, stdin_file=None):
        self.name = name
        self.argv = argv
        self.cwd = cwd
        self.stdin_bytes = stdin_bytes  # fed through a pipe when not None
        self.stdin_file = stdin_file  # opened as standard input otherwise
        self.expected_out = b""
        self.expected_err = b""
        self.calls = {}  # call -> [(N, arguments)] of the calls the program makes
        self.loader_calls = {}  # call -> how often the loader makes it
        self.unconfigured_out = None  # the output when the configuration file is not there
        self.walks = False  # the run expands wildcard words; each file gives one line

    def unreadable_configuration(self, call, errno, arguments):
        return (self.unconfigured_out is not None and call == "openat" and errno == "EACCES"
                and "colfit.cfg" in arguments)


def make_runs(program, work):
    """Lays out the runs' files under work and gives the runs."""
    text = sample_text()
    plain = os.path.join(work, "plain")
    os.makedirs(plain)
    shutil.copy2(program, os.path.join(plain, "colfit"))
    with open(os.path.join(work, "in.sjis"), "wb") as f:
        f.write(text)
    small = text[:4000]
    with open(os.path.join(work, "small.sjis"), "wb") as f:
        f.write(small)

    installed = os.path.join(work, "installed")
    os.makedirs(installed)
    shutil.copy2(program, os.path.join(installed, "colfit"))
    with open(os.path.join(installed, "colfit.cfg"), "wb") as f:
        # A long line of blanks makes the argument text large enough to be mapped on its own.
        f.write(b"-1" + b" " * 300_000 + b"\r\n-p\r\n")

    tree = os.path.join(work, "tree")
    for d in ("t/a", "t/b", "t/c", "t/d/e"):
        os.makedirs(os.path.join(tree, d))
    for name in ("t/a/x.txt", "t/a/y.txt", "t/b/z.txt", "t/d/e/w.txt", "t/m.txt", "t/n.txt",
                 "t/a/skip.doc"):
        with open(os.path.join(tree, name), "wb") as f:
            f.write(name.encode() + b"  \x82\x60\x82\x61  \xb6\xde\n")
    os.symlink("a", os.path.join(tree, "t", "l"))

    colfit = os.path.join(plain, "colfit")
    runs = [
        Run("file", [colfit, "-p", "in.sjis"], work, stdin_file=os.devnull),
        Run("pipe", [colfit], work, stdin_bytes=text),
        Run("config", [os.path.join(installed, "colfit"), "small.sjis", "-"], work,
            stdin_bytes=small),
        Run("wildcard", [colfit, "t/*/*.txt", "t/?.txt", "t/*/*/*.txt"], tree,
            stdin_file=os.devnull),
    ]
    runs[3].walks = True
    unconfigured = Run("unconfigured", [colfit] + runs[2].argv[1:], work,
                       stdin_bytes=runs[2].stdin_bytes)
    runs[2].unconfigured_out = unconfigured
    return runs


def execute(run, prefix, out_path, timeout):
    """Runs run.argv behind prefix; gives (status, stdout, stderr, timed out)."""
    stdin = subprocess.PIPE if run.stdin_bytes is not None else open(run.stdin_file, "rb")
    with open(out_path, "wb") as out:
        process = subprocess.Popen(prefix + run.argv, cwd=run.cwd, stdin=stdin, stdout=out,
                                   stderr=subprocess.PIPE, start_new_session=True)
        timed_out = False
        try:
            _, err = process.communicate(run.stdin_bytes, timeout=timeout)
        except subprocess.TimeoutExpired:
            timed_out = True
            os.killpg(process.pid, signal.SIGKILL)
            _, err = process.communicate()
    if stdin is not subprocess.PIPE:
        stdin.close()
    with open(out_path, "rb") as f:
        output = f.read()
    os.unlink(out_path)
    return process.returncode, output, err, timed_out


STRACE_CALL = re.compile(r"^([a-z0-9_]+)\((.*)")


def count_calls(run, work, timeout):
    """Traces the faultless run with stacks; fills in its output and the points to fail."""
    trace = os.path.join(work, "trace-" + run.name)
    prefix = ["strace", "-qq", "-k", "-o", trace, "-e", "trace=" + ",".join(SYSTEM_CALLS), "--"]
    status, out, err, timed_out = execute(run, prefix, os.path.join(work, "out-" + run.name),
                                          timeout)
    if status != 0 or timed_out:
        sys.exit(f"fault_sweep: the faultless {run.name} run failed ({status}): {err!r}")
    # strace adds nothing to a successful run: what it gave is the expected result.
    run.expected_out, run.expected_err = out, err
    made = collections.Counter()  # call -> calls seen so far
    current = None  # [call, index, arguments, made by the loader] of the call being read
    seen = []
    with open(trace, encoding="utf-8", errors="replace") as f:
        for line in f:
            m = STRACE_CALL.match(line)
            if m and m.group(1) in SYSTEM_CALLS:
                made[m.group(1)] += 1
                current = [m.group(1), made[m.group(1)], m.group(2), None]
                seen.append(current)
            elif m:
                current = None
            elif line.startswith(" > ") and current and current[3] is None:
                current[3] = "/ld-linux" in line  # the innermost frame
    os.unlink(trace)
    run.calls = collections.defaultdict(list)
    run.loader_calls = collections.Counter()
    for call, index, arguments, by_loader in seen:
        if by_loader:
            run.loader_calls[call] += 1
        elif not (call == "brk" and arguments.startswith("NULL")):
            # The kernel never refuses brk(NULL), the query of the current break.
            run.calls[call].append((index, arguments))
    run.calls["memory"] = [(n, "brk and mmap from here on") for n, _ in run.calls["brk"]]


def classify(run, call, errno, arguments, status, out, err, timed_out):
    """Gives (outcome, reason)."""
    if run.unreadable_configuration(call, errno, arguments):
        # Like a configuration file that is not there.
        if status == 0 and out == run.unconfigured_out and err == b"":
            return "same", ""
        return "finding", "an unreadable configuration file is not taken as a missing one"
    if timed_out:
        return "finding", "hangs"
    if run.walks and errno == "EACCES" and status == 0 and err == b"" and (
            call == "newfstatat" or (call == "openat" and "O_DIRECTORY" in arguments)):
        # Each file gives one line: what is left must be the faultless lines, some left out.
        lines = iter(run.expected_out.splitlines(keepends=True))
        if all(line in lines for line in out.splitlines(keepends=True)):
            return "left out", ""
    if status < 0:
        return "finding", f"killed by signal {-status}"
    if status == 0:
        if out == run.expected_out and err == run.expected_err:
            return "same", ""
        if out == run.expected_out:
            return "finding", "status 0 with a message"
        return "finding", "status 0 with other output"
    if (errno, call) in RETRIED:
        return "finding", f"status {status} where the call should have been made again"
    if status != 1:
        return "finding", f"status {status}"
    if not MESSAGE.match(err):
        return "finding", "status 1 without one clear message"
    if not run.expected_out.startswith(out):
        return "finding", "output is not a prefix of the faultless output"
    return "failed", ""


def points_of(runs):
    """Every (run, call, errno, N) of the full sweep, grouped by (run, call, errno)."""
    groups = []
    for run in runs:
        for call, made in sorted(run.calls.items()):
            for errno in CALL_ERRNOS[call]:
                groups.append([(run, call, errno, n, arguments) for n, arguments in made])
    return [g for g in groups if g]


def choose(groups, budget, seed):
    """All points, or budget of them taken in turn from every group in a seeded order."""
    if budget is None:
        return [p for g in groups for p in g]
    rng = random.Random(seed)
    shuffled = [rng.sample(g, len(g)) for g in groups]
    rng.shuffle(shuffled)
    chosen = []
    depth = 0
    while len(chosen) < budget and any(depth < len(g) for g in shuffled):
        for g in shuffled:
            if depth < len(g) and len(chosen) < budget:
                chosen.append(g[depth])
        depth += 1
    return chosen


def shown(data, limit=300):
    text = data[:limit].decode("latin-1")
    return repr(text) + ("..." if len(data) > limit else "")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default=os.path.join(SOURCE_DIR, "build", "colfit"))
    parser.add_argument("--budget", type=int, default=None,
                        help="points to try (default: every point)")
    parser.add_argument("--seed", type=int, default=int(time.strftime("%Y%m%d")))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--timeout", type=float, default=20.0)
    parser.add_argument("--markdown", help="also write the table as Markdown to this file")
    parser.add_argument("--keep", help="lay out the runs in this directory and keep it")
    args = parser.parse_args()

    if shutil.which("strace") is None:
        sys.exit("fault_sweep: strace is needed (Debian: apt-get install strace)")
    program = os.path.abspath(args.program)
    work = args.keep or tempfile.mkdtemp(prefix="colfit-sweep-")
    work = os.path.abspath(work)
    os.makedirs(work, exist_ok=True)
    try:
        runs = make_runs(program, work)
        for run in runs:
            count_calls(run, work, args.timeout)
            if run.unconfigured_out is not None:
                other = run.unconfigured_out
                count_calls(other, work, args.timeout)
                run.unconfigured_out = other.expected_out
        groups = points_of(runs)
        full = sum(len(g) for g in groups)
        points = choose(groups, args.budget, args.seed)
        print(f"fault_sweep: {len(points)} of {full} points"
              + (f" (budget, seed {args.seed})" if args.budget is not None else ""),
              flush=True)

        def attempt(index_point):
            index, (run, call, errno, n, arguments) = index_point
            # brk reports a refusal by giving back a break below the one asked for, not -1.
            failure = "retval=0" if call == "brk" else "error=" + errno
            prefix = ["strace", "-qq", "-o", "/dev/null", "-e", "trace=" + call,
                      "-e", f"inject={call}:{failure}:when={n}", "--"]
            if call == "memory":
                first_mmap = run.loader_calls["mmap"] + 1
                prefix = ["strace", "-qq", "-o", "/dev/null", "-e", "trace=brk,mmap",
                          "-e", f"inject=brk:retval=0:when={n}+",
                          "-e", f"inject=mmap:error=ENOMEM:when={first_mmap}+", "--"]
            result = execute(run, prefix, os.path.join(work, f"out-{index}"), args.timeout)
            outcome = classify(run, call, errno, arguments, *result)
            return (run, call, errno, n, arguments) + outcome + result[:3]

        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            results = list(pool.map(attempt, enumerate(points)))
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)

    report(runs, results, args.markdown)
    findings = [r for r in results if r[5] == "finding"]
    return 1 if findings else 0


def report(runs, results, markdown_path):
    by_call = collections.OrderedDict((call, collections.Counter()) for call in CALL_ERRNOS)
    for run in runs:
        for call, made in run.calls.items():
            by_call[call]["calls"] += len(made)
        for call, count in run.loader_calls.items():
            by_call[call]["loader"] += count
    for run, call, errno, n, arguments, outcome, *_ in results:
        by_call[call]["tried"] += 1
        by_call[call][outcome] += 1
    rows = ["| Call | Errnos | Calls by the program (by the loader, not tried) | Points tried "
            "| same | left out | failed | finding |", "|---|---|---|---|---|---|---|---|"]
    totals = collections.Counter()
    for call, c in by_call.items():
        if c["calls"] == 0 and c["loader"] == 0:
            continue
        rows.append(f"| `{call}` | {', '.join(CALL_ERRNOS[call])} | {c['calls']} ({c['loader']}) "
                    f"| {c['tried']} | {c['same']} | {c['left out']} | {c['failed']} | {c['finding']} |")
        totals.update(c)
    rows.append(f"| all | | {totals['calls']} ({totals['loader']}) | {totals['tried']} "
                f"| {totals['same']} | {totals['left out']} | {totals['failed']} "
                f"| {totals['finding']} |")
    lines = rows + [""]
    per_run = ", ".join(
        f"{run.name}: " + " ".join(f"{call} {len(made)}" for call, made in sorted(run.calls.items()))
        for run in runs)
    lines.append(f"Calls per run: {per_run}.")
    findings = [r for r in results if r[5] == "finding"]
    for run, call, errno, n, arguments, outcome, reason, status, out, err in findings:
        lines.append(f"- finding: {run.name} run, {call} #{n} ({arguments[:60]}) failing with "
                     f"{errno}: {reason} "
                     f"(status {status}, {len(out)} of {len(run.expected_out)} bytes out, "
                     f"stderr {shown(err)})")
    text = "\n".join(lines) + "\n"
    sys.stdout.write(text)
    if markdown_path:
        with open(markdown_path, "w", encoding="utf-8") as f:
            f.write(text)
    print(f"fault_sweep: {totals['tried']} points, {totals['same']} same, "
          f"{totals['left out']} left out, {totals['failed']} failed cleanly, "
          f"{totals['finding']} findings")


if __name__ == "__main__":
    sys.exit(main())
