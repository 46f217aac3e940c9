#!/usr/bin/python3
"""The program's peak memory on the archive forms whose size should not make it grow.

  memory.py PROGRAM [--work DIR] [--months N] [--heaptrack]

Builds (once, into --work, default a temporary directory) from the real hours in tests/data:
  gz-members     N monthly RW2015MM.tar.gz whose members are the hours as .gz files
  plain-members  the same months with the hours as plain members
  gz-folding     gz-members with values whose month's sums fold (SumGrid)
  long-names     one RW201501.tar.gz: 500,000 empty members of 99-character names, then a day
                 of hours
  short-names    the same with 1,000,000 members of 8-character names
and runs the program on each (whole months; the names' cases their one day) on every processor
it may use and on CPU 0, the two results checked to be the same, and prints the peak
resident memory of each (/usr/bin/time) and, with --heaptrack, the heap's peak as heaptrack
counts it. Only the Python standard library is needed, and /usr/bin/time (package time).
"""
import argparse
import datetime
import gzip
import io
import multiprocessing
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")
SOURCE = "raa01-rw_10000-1408030950-dwd---bin.gz"
VARIANTS = 8  # distinct hours, each member one of them
YEAR = 2015


def hours(folding=True):
    """VARIANTS distinct RW files: the real one's data words rotated by a step per variant; unless
    `folding`, each word's value cut to its low 5 bits, so that a month's sums stay below 2^16
    as real months' do (the hour repeated makes its rainy cells sum far above)."""
    raw = gzip.open(os.path.join(DATA, SOURCE)).read()
    head = raw.index(3) + 1
    header, words = raw[:head], raw[head:head + 900 * 900 * 2]
    if not folding:
        words = bytes(b & 0x1F if i % 2 == 0 else 0 for i, b in enumerate(words))
    out = []
    for k in range(VARIANTS):
        step = 2 * ((7919 * k + 1) % (900 * 900))
        out.append(header + words[-step:] + words[:-step])
    return out


def name_of(day, hour):
    return "raa01-rw_10000-%02d%02d%02d%02d50-dwd---bin" % (day.year % 100, day.month, day.day,
                                                            hour)


def add(tar, name, data):
    info = tarfile.TarInfo(name)
    info.size = len(data)
    info.mtime = 0
    tar.addfile(info, io.BytesIO(data))


def month_archive(job):
    path, month, members_gz, folding = job
    files = hours(folding)
    packed = [gzip.compress(f, 6, mtime=0) for f in files] if members_gz else files
    day = datetime.date(YEAR, month, 1)
    k = 0
    with tarfile.open(path, "w:gz", compresslevel=1, format=tarfile.GNU_FORMAT) as tar:
        while day.month == month:
            for hour in range(24):
                add(tar, name_of(day, hour) + (".gz" if members_gz else ""),
                    packed[k % VARIANTS])
                k += 1
            day += datetime.timedelta(days=1)


def names_archive(job):
    path, count, length = job
    files = hours()
    day = datetime.date(YEAR, 1, 1)
    with tarfile.open(path, "w:gz", compresslevel=1, format=tarfile.GNU_FORMAT) as tar:
        for i in range(count):
            add(tar, ("%0*d" % (length, i)), b"")
        for hour in range(24):
            add(tar, name_of(day, hour), files[hour % VARIANTS])


def made_once(root, jobs, maker):
    if os.path.isdir(root):
        return root
    part = root + ".part"
    shutil.rmtree(part, ignore_errors=True)
    os.makedirs(os.path.join(part, str(YEAR)))
    with multiprocessing.Pool() as pool:
        pool.map(maker, [(os.path.join(part, str(YEAR), j[0]),) + tuple(j[1:]) for j in jobs])
    os.rename(part, root)
    return root


def forms(work, months):
    monthly = [("RW%d%02d.tar.gz" % (YEAR, m), m) for m in range(1, months + 1)]
    return [
        ("gz-members", made_once(os.path.join(work, "gz%d" % months),
                                 [(p, m, True, False) for p, m in monthly], month_archive),
         months),
        ("plain-members", made_once(os.path.join(work, "plain%d" % months),
                                    [(p, m, False, False) for p, m in monthly], month_archive),
         months),
        ("gz-folding", made_once(os.path.join(work, "gzfold%d" % months),
                                 [(p, m, True, True) for p, m in monthly], month_archive),
         months),
        ("long-names", made_once(os.path.join(work, "long-names"),
                                 [("RW201501.tar.gz", 500000, 99)], names_archive), 0),
        ("short-names", made_once(os.path.join(work, "short-names"),
                                  [("RW201501.tar.gz", 1000000, 8)], names_archive), 0),
    ]


def answers(root, out, months):
    start = datetime.date(YEAR, 1, 1)
    end = datetime.date(YEAR + months // 12, months % 12 + 1, 1) if months else start
    end = max(end, start + datetime.timedelta(days=1))
    return ("%d\n%d\n%d\n%d\n%d\n%d\n%s/\n%s/\n" % (start.year, start.month, start.day, end.year,
                                                    end.month, end.day, root, out)).encode()


def peak_kb(program, feed, cpus, out):
    cmd = ["/usr/bin/time", "-f", "PEAK %M"] + (["taskset", "-c", cpus] if cpus else []) + [program]
    r = subprocess.run(cmd, input=feed, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                       check=False)
    err = r.stderr.decode(errors="replace")
    peak = int(re.search(r"PEAK (\d+)", err).group(1))
    if r.returncode != 0:
        sys.exit("the program failed (%d): %s" % (r.returncode, err))
    return peak


def results(out):
    return {f: open(os.path.join(out, f), "rb").read() for f in sorted(os.listdir(out))}


def heap_peak(program, feed, work):
    prefix = os.path.join(work, "heaptrack")
    r = subprocess.run(["heaptrack", "--record-only", "-o", prefix, program], input=feed,
                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, check=True)
    m = re.search(rb"heaptrack output will be written to \"([^\"]+)\"", r.stdout)
    record = m.group(1).decode() if m else prefix + ".zst"
    text = subprocess.run(["heaptrack_print", "-f", record, "-p", "0", "-a", "0", "-T", "0",
                           "-l", "0", "-n", "0", "-s", "0"],
                          stdout=subprocess.PIPE, check=True).stdout.decode(errors="replace")
    os.remove(record)
    return re.search(r"peak heap memory consumption: (\S+)", text).group(1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--work", help="keep the archives here (default: a temporary directory)")
    ap.add_argument("--months", type=int, default=12)
    ap.add_argument("--heaptrack", action="store_true")
    a = ap.parse_args()
    program = os.path.abspath(a.program)
    work = a.work or tempfile.mkdtemp(prefix="rwpm-memory-")
    os.makedirs(work, exist_ok=True)
    try:
        out = os.path.join(work, "out")
        os.makedirs(out, exist_ok=True)
        print("%-14s %7s %14s %14s%s" % ("form", "months", "peak all (MB)", "peak CPU 0 (MB)",
                                          "  heap all" if a.heaptrack else ""))
        for name, root, months in forms(work, a.months):
            feed = answers(root, out, months)
            all_kb = peak_kb(program, feed, None, out)
            result = results(out)
            one_kb = peak_kb(program, feed, "0", out)
            if results(out) != result:
                sys.exit("%s: the run on CPU 0 wrote another result" % name)
            heap = "  " + heap_peak(program, feed, work) if a.heaptrack else ""
            print("%-14s %7d %14.1f %14.1f%s" % (name, months, all_kb / 1024, one_kb / 1024, heap),
                  flush=True)
    finally:
        if not a.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
