#!/usr/bin/python3
"""--each month over a year of monthly tar.gz archives against the mean of the year in one run.

The year is bench/compressed.py's: 366 days of distinct hours from 15 June 2015, one
RW<YYYY><MM>.tar.gz a month (made once under --work, about two minutes and 17 GB). Times, in turns,
the program (its options) over the year as one mean and with --each month (thirteen results, the
first and last partial), warm, on every processor the run may use and then on CPU 0 alone; prints
the medians, their spread and the ratio each month / year (target: at most 1.2). Once, before the
timing, each month's result is checked against the run over that month alone.

    /usr/bin/python3 bench/each_month.py build-bench/rw_period_mean [--runs N] [--work DIR]
"""
import argparse
import datetime
import filecmp
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import compare  # noqa: E402
import compressed  # noqa: E402


def run(program, root, out, first, days, each, cpus=None):
    """Runs the program over `days` days from `first` (a date) with --each `each` (or the one
    mean for "whole"); returns the seconds it took, start to end."""
    end = first + datetime.timedelta(days=days)
    cmd = [program, "--start", first.isoformat(), "--end", end.isoformat(), "--rw", root,
           "--out", out] + ([] if each == "whole" else ["--each", each])
    started = time.perf_counter()
    subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                   preexec_fn=None if cpus is None else lambda: os.sched_setaffinity(0, cpus))
    return time.perf_counter() - started


def months_of(start, days):
    """(first day, days) of each calendar month of the period."""
    end = start + datetime.timedelta(days=days)
    months, day = [], start
    while day < end:
        nxt = (day.replace(day=1) + datetime.timedelta(days=32)).replace(day=1)
        nxt = min(nxt, end)
        months.append((day, (nxt - day).days))
        day = nxt
    return months


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--work", help="keep the year here (default: a temporary directory)")
    a = ap.parse_args()
    program = os.path.abspath(a.program)
    work = a.work or tempfile.mkdtemp(prefix="rwpm-each-")
    try:
        year = os.path.join(work, "year366")
        plain, _ = compare.archive(year, compressed.YEAR_START, compressed.YEAR_DAYS, 0)
        tars = compressed.made_once(os.path.join(year, "targz366") + "/",
                                    compressed.pack_months(plain))
        start, days = compressed.YEAR_START, compressed.YEAR_DAYS
        each_out, whole_out, alone_out = (os.path.join(work, d) + "/"
                                          for d in ("each", "whole", "alone"))
        for d in (each_out, whole_out, alone_out):
            os.makedirs(d, exist_ok=True)
        subprocess.run(["cat"] + compare.archive_files(tars), stdout=subprocess.DEVNULL, check=True)
        everyone = os.sched_getaffinity(0)
        # Each month's result as the run over that month alone writes it.
        run(program, tars, each_out, start, days, "month")
        for first, n in months_of(start, days):
            run(program, tars, alone_out, first, n, "whole")
        names = sorted(os.listdir(alone_out))
        assert names == sorted(os.listdir(each_out)) and len(names) == 26, names
        for name in names:
            assert filecmp.cmp(alone_out + name, each_out + name, shallow=False), name
        print(compare.machine_line(work))
        for label, cpus in (("%d processors" % len(everyone), everyone), ("CPU 0", {0})):
            whole, each = [], []
            for _ in range(a.runs):
                whole.append(run(program, tars, whole_out, start, days, "whole", cpus))
                each.append(run(program, tars, each_out, start, days, "month", cpus))
            mw, me = statistics.median(whole), statistics.median(each)
            print("%-14s year %.2f s (%.2f-%.2f)  each month %.2f s (%.2f-%.2f)  ratio %.2f" %
                  (label, mw, min(whole), max(whole), me, min(each), max(each), me / mw))
    finally:
        if not a.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
