#!/usr/bin/python3
"""Times the program on compressed and archived hours against the system's own unpacking.

  compressed.py PROGRAM [--runs N] [--work DIR]

Packs bench's 31-day archive (make_archive.py) three ways: every hour gzipped (.gz beside it),
every hour bzip2'd (.bz2), and one tar.gz per month in the year's folder (RWYYYYMM.tar.gz, the
hours as its members in their order, as the climate data center packs them). Then, warm, on one
core (the whole comparison pinned to CPU 0, as `taskset -c 0` does), times in turns: the program
on the .gz files against `zcat` of them to /dev/null, on the monthly archives against `tar -xzOf`
of each one after the other, on the .bz2 files against `bzcat`. Every run's result file must
equal the plain tree's. Prints the medians, the program's time over the other's and its peak
resident memory, with the machine line.
"""
import argparse
import datetime
import glob
import multiprocessing
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compare  # noqa: E402  (bench's own helpers)

START = datetime.date(2016, 1, 1)
DAYS = 31


def pack_one(job):
    tool, src, dst = job
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    with open(dst, "wb") as out:
        subprocess.run([tool, "-c", src], stdout=out, check=True)


def pack_hours(plain, root, tool, suffix):
    """Every file of the plain tree compressed with tool into the same place under root."""
    if os.path.isdir(root):
        return
    jobs = [(tool, f, os.path.join(root, os.path.relpath(f, plain)) + suffix)
            for f in compare.archive_files(plain)]
    with multiprocessing.Pool() as pool:
        pool.map(pack_one, jobs)


def pack_months(plain, root):
    """One tar.gz per month folder of the plain tree: root/YYYY/RWYYYYMM.tar.gz."""
    if os.path.isdir(root):
        return
    for month in sorted(glob.glob(os.path.join(plain, "*", "*"))):
        year, mm = month.split(os.sep)[-2:]
        os.makedirs(os.path.join(root, year), exist_ok=True)
        names = sorted(os.listdir(month))
        subprocess.run(["tar", "-czf", os.path.join(root, year, "RW%s%s.tar.gz" % (year, mm)),
                        "-C", month] + names, check=True)


def timed_form(program, name, root, other, out, expected, runs):
    """The program on root against `other` (a command), in turns; checks the result."""
    feed = compare.answers(START, DAYS, root, out)
    prog = [program]
    subprocess.run(other, stdout=subprocess.DEVNULL, check=True)  # fill the page cache
    compare.run_once(prog, feed)
    if not compare.same_bytes(os.path.join(out, compare.result_name(START, DAYS)), expected):
        sys.exit("%s: the result differs from the plain tree's" % name)
    times = compare.timed_in_turns({"other": (other, b""), "program": (prog, feed)}, runs)
    rss = compare.peak_rss_kib(prog, feed)
    return statistics.median(times["program"]), statistics.median(times["other"]), times, rss


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", help="keep the archives here (default: a temporary directory)")
    a = ap.parse_args()
    program = os.path.abspath(a.program)
    work = a.work or tempfile.mkdtemp(prefix="rwpm-bench-")
    os.makedirs(work, exist_ok=True)
    try:
        plain, plain_out = compare.archive(work, START, DAYS, 0)
        forms = {
            "gz": os.path.join(work, "gz31") + "/",
            "bz2": os.path.join(work, "bz231") + "/",
            "tar.gz": os.path.join(work, "targz31") + "/",
        }
        pack_hours(plain, forms["gz"], "gzip", ".gz")
        pack_hours(plain, forms["bz2"], "bzip2", ".bz2")
        pack_months(plain, forms["tar.gz"])

        os.sched_setaffinity(0, {0})  # one core for everything from here on, children included
        print("\n" + compare.machine_line(work))
        print("warm page cache, one core (CPU 0); %d runs each, in turns" % a.runs)
        compare.run_once([program], compare.answers(START, DAYS, plain, plain_out))
        expected = os.path.join(plain_out, compare.result_name(START, DAYS))

        gz = compare.archive_files(forms["gz"])
        bz2 = compare.archive_files(forms["bz2"])
        tars = compare.archive_files(forms["tar.gz"])
        contenders = [
            ("hourly .gz", forms["gz"], ["zcat"] + gz, "zcat"),
            ("monthly tar.gz", forms["tar.gz"],
             ["sh", "-c", 'for a; do tar -xzOf "$a"; done', "sh"] + tars, "tar -xzOf"),
            (".bz2", forms["bz2"], ["bzcat"] + bz2, "bzcat"),
        ]
        rows = []
        for name, root, other, other_name in contenders:
            out = os.path.join(work, "out-" + name.replace(" ", "-")) + "/"
            os.makedirs(out, exist_ok=True)
            prog, oth, times, rss = timed_form(program, name, root, other, out, expected, a.runs)
            size = sum(os.stat(f).st_size for f in compare.archive_files(root))
            print("\n%s: %.0f MB on disk" % (name, size / 1e6))
            print("  %-15s %s" % (other_name, compare.fmt(times["other"])))
            print("  %-15s %s" % ("rw_period_mean", compare.fmt(times["program"])))
            rows.append((name, other_name, oth, prog, rss))

        print("\nsummary (medians, one core)")
        print("  form             other         other ms  program ms  program/other  peak RSS MB")
        for name, other_name, oth, prog, rss in rows:
            print("  %-15s  %-12s %9.0f  %10.0f  %13.2f  %11.1f" %
                  (name, other_name, compare.ms(oth), compare.ms(prog), prog / oth, rss / 1024))
    finally:
        if not a.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
