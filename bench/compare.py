#!/usr/bin/python3
"""Times the program against `cat` of the same files and against a numpy peer, warm.

  compare.py PROGRAM [--runs N] [--peer-runs N] [--work DIR]

Builds a 31-day archive of distinct RW files and a 366-day archive of hard links to a few dozen
files, fills the page cache, then times each contender several times and prints a table: median
and spread (min to max) of the wall time, the ratios, and the program's peak resident memory.
"""
import argparse
import datetime
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PY = "/usr/bin/python3"  # Debian's Python, which has numpy


def answers(start, days, root, out):
    end = start + datetime.timedelta(days=days)
    return ("%d\n%d\n%d\n%d\n%d\n%d\n%s\n%s\n" % (start.year, start.month, start.day, end.year,
                                                end.month, end.day, root, out)).encode()


def archive_files(root):
    paths = []
    for d, _, names in os.walk(root):
        paths += [os.path.join(d, n) for n in names]
    return sorted(paths)


def timed(cmd, stdin=b"", runs=5):
    times = []
    for _ in range(runs):
        t = time.perf_counter()
        subprocess.run(cmd, input=stdin, stdout=subprocess.DEVNULL, check=False)
        times.append(time.perf_counter() - t)
    return times


def peak_rss_kib(cmd, stdin):
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, input=stdin,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(r.stderr.decode().strip().splitlines()[-1])


def fmt(times):
    return "%8.1f ms  (%.1f .. %.1f)" % (statistics.median(times) * 1e3, min(times) * 1e3,
                                        max(times) * 1e3)


def period(work, program, start, days, distinct, runs, peer_runs):
    root = os.path.join(work, "rw%d" % days) + "/"
    out = os.path.join(work, "out%d" % days) + "/"
    os.makedirs(out, exist_ok=True)
    if not os.path.isdir(root):
        cmd = [PY, os.path.join(HERE, "make_archive.py"), root, str(start.year), str(start.month),
               str(start.day), str(days)]
        if distinct:
            cmd += ["--distinct", str(distinct)]
        subprocess.run(cmd, check=True)
    files = archive_files(root)
    feed = answers(start, days, root, out)
    subprocess.run(["cat"] + files, stdout=subprocess.DEVNULL, check=True)  # fill the page cache
    prog = [program]
    subprocess.run(prog, input=feed, stdout=subprocess.DEVNULL, check=True)

    rows = {"cat": timed(["cat"] + files, runs=runs), "rw_period_mean": timed(prog, feed, runs)}
    if peer_runs:
        peer = [PY, os.path.join(HERE, "numpy_peer.py"), root, out, str(start.year),
                str(start.month), str(start.day), str(days)]
        rows["numpy peer"] = timed(peer, runs=peer_runs)
    rss = peak_rss_kib(prog, feed)
    return len(files), len(set(os.stat(f).st_ino for f in files)), rows, rss


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--runs", type=int, default=7)
    ap.add_argument("--peer-runs", type=int, default=3)
    ap.add_argument("--work", help="keep the archives here (default: a temporary directory)")
    a = ap.parse_args()
    program = os.path.abspath(a.program)
    work = a.work or tempfile.mkdtemp(prefix="rwpm-bench-")
    os.makedirs(work, exist_ok=True)
    try:
        print("machine: %d cores (os.cpu_count), warm page cache, %d runs each" %
              (os.cpu_count(), a.runs))
        for days, distinct, peer_runs in ((31, 0, a.peer_runs), (366, 40, 0)):
            n, nd, rows, rss = period(work, program, datetime.date(2016, 1, 1), days, distinct,
                                      a.runs, peer_runs)
            prog = statistics.median(rows["rw_period_mean"])
            cat = statistics.median(rows["cat"])
            print("\n%d days: %d files (%d distinct, %.0f MB read)" %
                  (days, n, nd, n * 1620132 / 1e6))
            for name, times in rows.items():
                print("  %-15s %s  %.2f ms/file" % (name, fmt(times),
                                                    statistics.median(times) * 1e3 / n))
            print("  program / cat     %.2f" % (prog / cat))
            if "numpy peer" in rows:
                print("  numpy peer / program  %.1f" % (statistics.median(rows["numpy peer"]) / prog))
            print("  program peak RSS  %.1f MB" % (rss / 1024))
    finally:
        if not a.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
