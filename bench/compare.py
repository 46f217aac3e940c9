#!/usr/bin/python3
"""Times the program against `cat` of the same files and against a numpy peer.

  compare.py PROGRAM [--runs N] [--peer-runs N] [--work DIR] [--write-bench JSON]
  compare.py PROGRAM --cold [--pairs N] [--work DIR]

Warm (the default): builds a 31-day archive of distinct RW files and a 366-day archive of hard
links to a few dozen files, fills the page cache, then times each contender several times, the
program and cat in turns so that both see the same moments of a busy machine. Checks that the
peer wrote the same result file as the program. Prints, per period, the median and spread (min to
max) of the wall time, the ratios and the program's peak resident memory, then a summary table;
with --write-bench, the result-file write time from raster_writer_bench's JSON output as well.

Cold (--cold): the 31-day archive read from the disk. Before every timed run each file's pages are
dropped from the page cache (POSIX_FADV_DONTNEED), then cat and the program run in pairs, which
of them goes first alternating; prints the median of the per-pair ratios and their spread.

Every table starts with the machine line: processor, cores this process may run on, L2 and L3
sizes, and the disk that holds the archives.
"""
import argparse
import datetime
import json
import os
import re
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
    # The benchmark archives miss hours on purpose; the program's line about them is no news here.
    r = subprocess.run(cmd, input=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       check=False)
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


def archive(work, start, days, distinct, radklim=False):
    """The archive of the period (made once, kept in work) and a result directory for it; with
    radklim, of the climatology's hours."""
    tag = ("radklim%d" if radklim else "%d") % days
    root = os.path.join(work, "rw" + tag) + "/"
    out = os.path.join(work, "out" + tag) + "/"
    os.makedirs(out, exist_ok=True)
    if not os.path.isdir(root):
        cmd = [PY, os.path.join(HERE, "make_archive.py"), root, str(start.year), str(start.month),
               str(start.day), str(days)]
        if distinct:
            cmd += ["--distinct", str(distinct)]
        if radklim:
            cmd += ["--radklim"]
        subprocess.run(cmd, check=True)
    return root, out


def period(work, program, start, days, distinct, runs, peer_runs):
    root, out = archive(work, start, days, distinct)
    peer_out = os.path.join(work, "peer%d" % days) + "/"
    os.makedirs(peer_out, exist_ok=True)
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


def lscpu():
    """lscpu's fields by name ("Model name", "L2 cache", ...)."""
    try:
        text = subprocess.run(["lscpu"], stdout=subprocess.PIPE, check=True,
                              env=dict(os.environ, LC_ALL="C")).stdout.decode()
    except (OSError, subprocess.CalledProcessError):
        return {}
    fields = {}
    for line in text.splitlines():
        name, _, value = line.partition(":")
        fields[name.strip()] = value.strip()
    return fields


def cpu_model():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown processor"


def disk_of(path):
    """The device, file system and kind of disk that hold path (df, lsblk, the queue's
    read-ahead window)."""
    try:
        source, fstype = subprocess.run(["df", "--output=source,fstype", path],
                                        stdout=subprocess.PIPE,
                                        check=True).stdout.decode().split()[-2:]
    except (OSError, subprocess.CalledProcessError, ValueError):
        return "unknown disk"
    desc = "%s %s" % (source, fstype)
    r = subprocess.run(["lsblk", "-ndPo", "PKNAME,NAME,SIZE,ROTA,TRAN,MODEL", source],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    blk = dict(re.findall(r'(\w+)="([^"]*)"', r.stdout.decode()))
    if blk:
        desc += ", %s %s%s%s%s" % (blk["NAME"], blk["SIZE"],
                                   " " + blk["TRAN"] if blk["TRAN"] else "",
                                   " " + blk["MODEL"] if blk["MODEL"] else "",
                                   ", rotational" if blk["ROTA"] == "1" else "")
        try:
            with open("/sys/block/%s/queue/read_ahead_kb" % (blk["PKNAME"] or blk["NAME"])) as f:
                desc += ", read-ahead %s KiB" % f.read().strip()
        except OSError:
            pass
    return desc


def machine_line(work):
    cpu = lscpu()
    allowed = len(os.sched_getaffinity(0))
    return ("machine: %s, %s cores, this run on %d of them; L2 %s, L3 %s; disk %s" %
            (cpu.get("Model name", cpu_model()), cpu.get("CPU(s)", os.cpu_count()), allowed,
             cpu.get("L2 cache", "?"), cpu.get("L3 cache", "?"), disk_of(work)))


def drop_pages(files):
    """Drops the files' pages from the page cache, so the next reader waits on the disk."""
    for path in files:
        fd = os.open(path, os.O_RDONLY)
        try:
            os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        finally:
            os.close(fd)


def resident_bytes(files):
    """How much of the files is in the page cache (fincore, which maps without reading)."""
    r = subprocess.run(["fincore", "-bno", "RES"] + files, stdout=subprocess.PIPE, check=True)
    return sum(int(v) for v in r.stdout.decode().split())


def block_stat(work):
    """/sys's counters of the block device that holds work, or None."""
    try:
        source = subprocess.run(["df", "--output=source", work], stdout=subprocess.PIPE,
                                check=True).stdout.decode().split()[-1]
    except (OSError, subprocess.CalledProcessError, IndexError):
        return None
    path = "/sys/class/block/%s/stat" % os.path.basename(os.path.realpath(source))
    return path if os.path.exists(path) else None


def reads_done(stat):
    """The device's completed reads and the 512-byte sectors they read."""
    with open(stat) as f:
        fields = f.read().split()
    return int(fields[0]), int(fields[2])


def cold_pairs(files, contenders, pairs, stat):
    """contenders: two (name, cmd, stdin); runs them in pairs from a cold page cache, the first
    of a pair alternating. Returns name -> times, name -> the mean size in KiB of the reads that
    reached the disk in each run (when stat names the device's counters), and the per-pair
    ratios second / first name."""
    os.sync()  # dirty pages are not dropped
    times = {name: [] for name, _, _ in contenders}
    request_kib = {name: [] for name, _, _ in contenders}
    ratios = []
    for i in range(pairs):
        pair = {}
        for name, cmd, stdin in (contenders if i % 2 == 0 else contenders[::-1]):
            drop_pages(files)
            if i == 0 and resident_bytes(files):
                sys.exit("the page cache kept the archive's pages: no cold run possible here")
            before = reads_done(stat) if stat else None
            pair[name] = run_once(cmd, stdin)
            if before:
                after = reads_done(stat)
                request_kib[name].append((after[1] - before[1]) / 2 / max(1, after[0] - before[0]))
            times[name].append(pair[name])
        ratios.append(pair[contenders[1][0]] / pair[contenders[0][0]])
    return times, request_kib, ratios


def cold(work, program, pairs):
    start, days = datetime.date(2016, 1, 1), 31
    root, out = archive(work, start, days, 0)
    files = archive_files(root)
    size = sum(os.stat(f).st_size for f in files)
    print("\n" + machine_line(work))
    print("cold page cache (each file's pages dropped before every run); %d pairs, cat and the "
          "program in turns" % pairs)
    stat = block_stat(work)
    times, request_kib, ratios = cold_pairs(files, [("cat", ["cat"] + files, b""),
                                                    ("rw_period_mean", [program],
                                                     answers(start, days, root, out))],
                                            pairs, stat)
    print("\n%d days: %d files (%.0f MB read)" % (days, len(files), size / 1e6))
    for name, t in times.items():
        requests = ("  disk reads of %.0f KiB on average" % statistics.median(request_kib[name])
                    if request_kib[name] else "")
        print("  %-15s %s  %.0f MB/s%s" % (name, fmt(t), size / 1e6 / statistics.median(t),
                                           requests))
    print("  program / cat         %.2f  (per pair: median; %.2f .. %.2f)" %
          (statistics.median(ratios), min(ratios), max(ratios)))


def warm(work, program, a):
    summary = []
    print("\n" + machine_line(work))
    print("warm page cache; %d runs each, program and cat in turns" % a.runs)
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
    print("\nsummary (medians); " + machine_line(work))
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



def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--runs", type=int, default=9)
    ap.add_argument("--peer-runs", type=int, default=3)
    ap.add_argument("--work", help="keep the archives here (default: a temporary directory)")
    ap.add_argument("--write-bench", help="raster_writer_bench's --benchmark_out JSON file")
    ap.add_argument("--cold", action="store_true", help="the cold comparison instead")
    ap.add_argument("--pairs", type=int, default=9, help="pairs of cold runs (at least 7)")
    a = ap.parse_args()
    program = os.path.abspath(a.program)
    work = a.work or tempfile.mkdtemp(prefix="rwpm-bench-")
    os.makedirs(work, exist_ok=True)
    try:
        if a.cold:
            if a.pairs < 7:
                sys.exit("--pairs: at least 7")
            cold(work, program, a.pairs)
        else:
            warm(work, program, a)
    finally:
        if not a.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
