#!/usr/bin/python3
"""Times the program against `cat` of the same files and against a numpy peer, warm.

  compare.py PROGRAM [--runs N] [--peer-runs N] [--work DIR] [--write-bench JSON]

Builds a 31-day archive of distinct RW files and a 366-day archive of hard links to a few dozen
files, fills the page cache, then times each contender several times, the program and cat in
turns so that both see the same moments of a busy machine. Checks that the peer wrote the same
result file as the program. Prints, per period, the median and spread (min to max) of the wall
time, the ratios and the program's peak resident memory, then a summary table; with
--write-bench, the result-file write time from raster_writer_bench's JSON output as well.
"""
import argparse
import datetime
import json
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


def result_name(start, days):
    end = start + datetime.timedelta(days=days)
    return "Mittel_%d%02d%02d_%d%02d%02d.asc" % (start.year, start.month, start.day, end.year,
                                                end.month, end.day)


def archive_files(root):
    paths = []
    for d, _, names in os.walk(root):
        paths += [os.path.join(d, n) for n in names]
    return sorted(paths)


def run_once(cmd, stdin):
    t = time.perf_counter()
    r = subprocess.run(cmd, input=stdin, stdout=subprocess.DEVNULL, check=False)
    elapsed = time.perf_counter() - t
    if r.returncode != 0:
        sys.exit("failed (status %d): %s" % (r.returncode, " ".join(cmd[:2])))
    return elapsed


def timed_in_turns(contenders, runs):
    """contenders: name -> (cmd, stdin); every round runs each once, in turn."""
    times = {name: [] for name in contenders}
    for _ in range(runs):
        for name, (cmd, stdin) in contenders.items():
            times[name].append(run_once(cmd, stdin))
    return times


def peak_rss_kib(cmd, stdin):
    r = subprocess.run(["/usr/bin/time", "-f", "%M"] + cmd, input=stdin,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True)
    return int(r.stderr.decode().strip().splitlines()[-1])


def ms(seconds):
    return seconds * 1e3


def fmt(times):
    return "%8.1f ms  (%.1f .. %.1f)" % (ms(statistics.median(times)), ms(min(times)),
                                        ms(max(times)))


def same_bytes(a, b):
    with open(a, "rb") as fa, open(b, "rb") as fb:
        return fa.read() == fb.read()


def period(work, program, start, days, distinct, runs, peer_runs):
    root = os.path.join(work, "rw%d" % days) + "/"
    out = os.path.join(work, "out%d" % days) + "/"
    peer_out = os.path.join(work, "peer%d" % days) + "/"
    os.makedirs(out, exist_ok=True)
    os.makedirs(peer_out, exist_ok=True)
    if not os.path.isdir(root):
        cmd = [PY, os.path.join(HERE, "make_archive.py"), root, str(start.year), str(start.month),
               str(start.day), str(days)]
        if distinct:
            cmd += ["--distinct", str(distinct)]
        subprocess.run(cmd, check=True)
    files = archive_files(root)
    feed = answers(start, days, root, out)
    cat = ["cat"] + files
    prog = [program]
    subprocess.run(cat, stdout=subprocess.DEVNULL, check=True)  # fill the page cache
    run_once(prog, feed)

    rows = timed_in_turns({"cat": (cat, b""), "rw_period_mean": (prog, feed)}, runs)
    if peer_runs:
        peer = [PY, os.path.join(HERE, "numpy_peer.py"), root, peer_out, str(start.year),
                str(start.month), str(start.day), str(days)]
        rows["numpy peer"] = timed_in_turns({"numpy peer": (peer, b"")}, peer_runs)["numpy peer"]
        name = result_name(start, days)
        if not same_bytes(os.path.join(out, name), os.path.join(peer_out, name)):
            sys.exit("the numpy peer's result differs from the program's: %s" % name)
    rss = peak_rss_kib(prog, feed)
    return files, rows, rss


def write_bench_ms(path):
    """Median real time of WriteResultFile/31 from Google Benchmark's JSON output."""
    with open(path) as f:
        report = json.load(f)
    runs = [b for b in report["benchmarks"] if b["name"].startswith("WriteResultFile/31")]
    medians = [b for b in runs if b.get("aggregate_name") == "median"]
    chosen = medians or [b for b in runs if b.get("run_type", "iteration") == "iteration"]
    if not chosen:
        return None
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[chosen[0].get("time_unit", "ns")]
    return statistics.median(b["real_time"] for b in chosen) * scale


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown processor"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--peer-runs", type=int, default=3)
    ap.add_argument("--work", help="keep the archives here (default: a temporary directory)")
    ap.add_argument("--write-bench", help="raster_writer_bench's --benchmark_out JSON file")
    a = ap.parse_args()
    program = os.path.abspath(a.program)
    work = a.work or tempfile.mkdtemp(prefix="rwpm-bench-")
    os.makedirs(work, exist_ok=True)
    summary = []
    try:
        print("\nmachine: %d cores (os.cpu_count), %s; warm page cache; %d runs each, "
              "program and cat in turns" % (os.cpu_count(), cpu_model(), a.runs))
        for days, distinct, peer_runs in ((31, 0, a.peer_runs), (366, 40, 0)):
            files, rows, rss = period(work, program, datetime.date(2016, 1, 1), days, distinct,
                                      a.runs, peer_runs)
            n = len(files)
            nd = len(set(os.stat(f).st_ino for f in files))
            size = sum(os.stat(f).st_size for f in files)
            prog = statistics.median(rows["rw_period_mean"])
            cat = statistics.median(rows["cat"])
            peer = statistics.median(rows["numpy peer"]) if "numpy peer" in rows else None
            print("\n%d days: %d files (%d distinct, %.0f MB read)" % (days, n, nd, size / 1e6))
            for name, times in rows.items():
                print("  %-15s %s  %.3f ms/file" % (name, fmt(times),
                                                    ms(statistics.median(times)) / n))
            print("  program / cat         %.2f" % (prog / cat))
            if peer is not None:
                print("  numpy peer / program  %.1f" % (peer / prog))
            print("  program peak RSS      %.1f MB" % (rss / 1024))
            summary.append((days, n, cat, prog, peer, rss))

        write = write_bench_ms(a.write_bench) if a.write_bench else None
        print("\nsummary (medians)")
        print("  days  files     cat ms  program ms  ms/file  program/cat  peer ms  "
              "peer/program  peak RSS MB")
        for days, n, cat, prog, peer, rss in summary:
            peer_cols = ("%7.0f  %12.1f" % (ms(peer), peer / prog)) if peer else "%7s  %12s" % (
                "-", "-")
            print("  %4d  %5d  %9.1f  %10.1f  %7.3f  %11.2f  %s  %11.1f" %
                  (days, n, ms(cat), ms(prog), ms(prog) / n, prog / cat, peer_cols, rss / 1024))
        if write is not None:
            print("  result file write (format, write, fsync, rename; raster_writer_bench "
                  "WriteResultFile/31): %.1f ms" % write)
    finally:
        if not a.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
