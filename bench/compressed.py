#!/usr/bin/python3
"""Times the program on compressed, archived and HDF5 hours against the system's own unpacking.

  compressed.py PROGRAM [--runs N] [--work DIR] [--ascii-only]

The forms, each made once into the work directory and kept there with --work:
- bench's 31-day archive (make_archive.py, from 1 January 2016) with every hour gzipped (.gz beside
  it) and every hour bzip2'd (.bz2), against `zcat` and `bzcat` of the same files;
- 366 days of distinct hours from 15 June 2015 packed as the climate data center packs them: one
  RW<YYYY><MM>.tar.gz per month in the year's folder, the month's hours as its members in hour
  order, thirteen archives from June to June; against `tar -xzOf` of each one after the other;
- the same 366 days as the radar climatology's hours (make_archive.py --radklim: 1100 x 900 words,
  22 % more than the product's; 48 distinct hours, the others hard links, which the archives hold
  as files), one RW2017.002_<YYYY><MM>.tar.gz per month; against the program on the product's
  monthly archives above;
- one day of 24 HDF5 hours, copies of the real sample with the hour's end rewritten (the tests'
  make_hour.py), against the same program on one processor, where it walks on one thread;
- a month of the climate data center's daily archives of HDF5 hours (hdf5_days.py), one
  RW-hdf5-YYMMDD.tar.gz a day in one flat folder, with 24 members a day (the hour's file) and with
  144 (every ten-minute product), against `tar -xzOf` of every archive, and the 24 against a
  user's first Python script (hdf5_peer.py: tarfile, h5py, numpy, the map made once); their result
  must equal the program's on one processor;
- a year of ESRI ASCII hours (ascii_year.py: 2023 as the data center's historical layout holds
  it, a plain RW-<YYYYMM>.tar a month of daily RW-<YYYYMMDD>.tar.gz archives, each day the real
  day with its grids' rows rotated) and its January alone, against `tar -xzOf` of every daily
  archive; their results must equal numpy's sums of the same grids (--ascii-only: these alone).
Each is timed on all the processors this process may use, and (but HDF5 and the ASCII month) with
the program and the other tool alike on CPU 0, or CPUs 0 and 1 for the monthly archives of either kind; warm, the program and the
other in turns. Every result the program writes must equal the plain tree's (for HDF5: the
one-processor run's). Prints each comparison's medians and spreads, then per setting a summary
table after the machine line: the program's time over the other's against its target and the
program's peak resident memory over all its runs.
"""
import argparse
import collections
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
import ascii_year  # noqa: E402
import hdf5_days  # noqa: E402

START, DAYS = datetime.date(2016, 1, 1), 31
YEAR_START, YEAR_DAYS = datetime.date(2015, 6, 15), 366
HDF5_DAY = datetime.date(2025, 9, 22)  # the sample's day
HDF5_SAMPLE = os.path.join(HERE, "..", "tests", "data", "raa01-rw_10000-latest-dwd---bin.hdf5")
HDF5_DAYS_START, HDF5_DAYS = datetime.date(2026, 1, 1), 31
ASCII_START, ASCII_YEAR_DAYS, ASCII_MONTH_DAYS = datetime.date(2023, 1, 1), 365, 31
RSS_TARGET_MB = 64  # with threads

# form: where the hours are, the period, the result they must give and the tool to time against;
# or, with other_form, the program on that form
Form = collections.namedtuple("Form", "name root start days expected other_name other_cmd "
                              "other_form", defaults=(None,))
# one command of a comparison: result is the file it writes (None for the other tools), which
# must equal expected
Contender = collections.namedtuple("Contender", "name cmd feed cpus result expected")


def made_once(root, make):
    """root made by make(root) unless it exists; made under another name first, so that an
    interrupted run leaves nothing that looks finished."""
    if not os.path.isdir(root):
        part = root.rstrip("/") + ".part"
        shutil.rmtree(part, ignore_errors=True)
        make(part)
        os.rename(part, root.rstrip("/"))
    return root


def pack_one(job):
    tool, src, dst = job
    os.makedirs(os.path.dirname(dst), exist_ok=True)
    with open(dst, "wb") as out:
        subprocess.run([tool, "-c", src], stdout=out, check=True)


def pack_hours(plain, tool, suffix):
    """A maker of the plain tree with every file compressed by tool into the same place."""
    def make(root):
        with multiprocessing.Pool() as pool:
            pool.map(pack_one, [(tool, f, os.path.join(root, os.path.relpath(f, plain)) + suffix)
                                for f in compare.archive_files(plain)])
    return make


def tar_month(job):
    month, tarball = job
    # Hard links as the files they link to, as the data center's archives hold every hour.
    subprocess.run(["tar", "--hard-dereference", "-czf", tarball, "-C", month] +
                   sorted(os.listdir(month)), check=True)


def pack_months(plain, prefix="RW"):
    """A maker of one tar.gz per month folder of the plain tree: root/YYYY/<prefix>YYYYMM.tar.gz."""
    def make(root):
        jobs = []
        for month in sorted(glob.glob(os.path.join(plain, "*", "*"))):
            year, mm = month.split(os.sep)[-2:]
            os.makedirs(os.path.join(root, year), exist_ok=True)
            jobs.append((month, os.path.join(root, year, "%s%s%s.tar.gz" % (prefix, year, mm))))
        with multiprocessing.Pool() as pool:
            pool.map(tar_month, jobs)
    return make


def make_hdf5_day(root):
    """The sample copied to each hour of HDF5_DAY, its end rewritten to that hour's."""
    folder = os.path.join(root, "%d" % HDF5_DAY.year, "%02d" % HDF5_DAY.month)
    os.makedirs(folder)
    hours = ["%s\t%s%02d50\n" % (os.path.join(folder, "raa01-rw_10000-%s%02d50-dwd---bin.hdf5" %
                                              (HDF5_DAY.strftime("%y%m%d"), h)),
                                 HDF5_DAY.strftime("%Y%m%d"), h) for h in range(24)]
    with tempfile.NamedTemporaryFile("w", suffix=".txt") as listing:
        listing.writelines(hours)
        listing.flush()
        subprocess.run([compare.PY, os.path.join(HERE, "..", "tests", "hdf5", "make_hour.py"),
                        HDF5_SAMPLE, "--many", listing.name], check=True)


def run(cmd, feed, cpus):
    """cmd run on cpus with feed as its input: its wall time in seconds and its peak RSS in KiB
    (from /usr/bin/time, whose own fork is small, unlike this process's, whose pages a child
    counts until it execs)."""
    mine = os.sched_getaffinity(0)
    os.sched_setaffinity(0, cpus)  # for the child, which inherits it
    with tempfile.NamedTemporaryFile("r") as rss:
        try:
            elapsed = compare.run_once(["/usr/bin/time", "-o", rss.name, "-f", "%M"] + cmd, feed)
        finally:
            os.sched_setaffinity(0, mine)
        return elapsed, int(rss.read().split()[-1])


def in_turns(contenders, runs, expected):
    """Every round runs each contender once, in turn; each result written must equal expected.
    Returns name -> times and name -> the peak RSS in KiB over the runs."""
    times = {c.name: [] for c in contenders}
    peak = dict.fromkeys(times, 0)
    for _ in range(runs):
        for c in contenders:
            if c.result and os.path.exists(c.result):
                os.remove(c.result)
            elapsed, rss = run(c.cmd, c.feed, c.cpus)
            if c.result and not compare.same_bytes(c.result, c.expected or expected):
                sys.exit("%s: the result differs from %s" % (c.name, c.expected or expected))
            times[c.name].append(elapsed)
            peak[c.name] = max(peak[c.name], rss)
    return times, peak


def program_on(program, root, start, days, cpus, out):
    os.makedirs(out, exist_ok=True)
    return Contender("rw_period_mean", [program], compare.answers(start, days, root, out), cpus,
                     os.path.join(out, compare.result_name(start, days)), None)


def result_of(contender):
    run(contender.cmd, contender.feed, contender.cpus)
    return contender.result


def compared(work, program, form, cpus, runs):
    """The program on form against its other tool (or against itself on CPU 0), warm, in turns.
    Returns the other's and the program's median in seconds and the program's peak RSS in KiB."""
    tag = "%s-%d" % (form.name.replace(" ", "-"), len(cpus))
    def program_in(out, cpus, on=form):
        return program_on(program, on.root, on.start, on.days, cpus, os.path.join(work, out) + "/")
    prog = program_in("out-" + tag, cpus)
    if form.other_cmd:
        other = Contender(form.other_name, form.other_cmd, b"", cpus, None, None)
    elif form.other_form:
        other = program_in("out-%s-other" % tag, cpus, form.other_form)._replace(
            name=form.other_name, expected=form.other_form.expected)
    else:
        other = program_in("out-%s-one" % tag, {0})._replace(name=form.other_name)
    in_turns([other, prog], 1, form.expected)  # fills the page cache
    times, peak = in_turns([other, prog], runs, form.expected)
    size = sum(os.stat(f).st_size for f in compare.archive_files(form.root))
    print("\n%s, %d day%s, %.0f MB on disk; %d processor%s" %
          (form.name, form.days, "s"[form.days == 1:], size / 1e6, len(cpus),
           "s"[len(cpus) == 1:]))
    for name in (other.name, prog.name):
        print("  %-28s %s" % (name, compare.fmt(times[name])))
    return (statistics.median(times[other.name]), statistics.median(times[prog.name]),
            peak[prog.name])


def summary(title, rows, work):
    print("\nsummary (medians; %s); %s" % (title, compare.machine_line(work)))
    print("  form             processors  other                          other ms  program ms  "
          "program/other  target          peak RSS MB")
    for form, cpus, target, (other, prog, rss) in rows:
        met = "met" if prog / other <= target else "missed"
        rss_mb = rss / 1024
        rss_note = ("  (<= %d %s)" % (RSS_TARGET_MB, "met" if rss_mb <= RSS_TARGET_MB else
                                       "missed")) if len(cpus) > 1 else ""
        print("  %-15s  %10d  %-28s  %9.0f  %10.0f  %13.3f  <= %.2f %-6s  %11.1f%s" %
              (form.name, len(cpus), form.other_name, compare.ms(other), compare.ms(prog),
               prog / other, target, met, rss_mb, rss_note))


def ascii_settings(work, program, everyone):
    """The ESRI ASCII year in the historical layout (ascii_year.py) and its first month alone,
    against `tar -xzOf` of their daily archives one after the other; each result must equal
    numpy's sum of the same grids from their text."""
    root = made_once(os.path.join(work, "asc%d" % ASCII_START.year) + "/",
                     lambda root: ascii_year.make(root, ASCII_START, ASCII_YEAR_DAYS))
    months = os.path.join(root, "months") + "/"
    first = os.path.join("%d" % ASCII_START.year, "RW-%s.tar" % ASCII_START.strftime("%Y%m"))

    def link_first_month(month_root):
        os.makedirs(os.path.dirname(os.path.join(month_root, first)))
        os.link(os.path.join(months, first), os.path.join(month_root, first))
    month = made_once(os.path.join(work, "asc%d-month" % ASCII_START.year) + "/",
                      link_first_month)
    day_archives = compare.archive_files(os.path.join(root, "days"))

    def form(name, form_root, days):
        expected = os.path.join(work, "asc%d-mean-%d.asc" % (ASCII_START.year, days))
        if not os.path.exists(expected):
            ascii_year.expected(expected + ".part", ASCII_START, days)
            os.rename(expected + ".part", expected)
        return Form(name, form_root, ASCII_START, days, expected,
                    "tar -xzOf (%d archives)" % days,
                    ["sh", "-c", 'for a; do tar -xzOf "$a"; done', "sh"] + day_archives[:days])
    year_form = form("ASCII year", months, ASCII_YEAR_DAYS)
    month_form = form("ASCII month", month, ASCII_MONTH_DAYS)
    return [("all processors", [(year_form, everyone, 0.05), (month_form, everyone, 0.05)]),
            ("pinned: program and other tool alike", [(year_form, {0}, 0.5)])]


def other_settings(work, program, everyone):
    """The forms but the ASCII ones, made once, with their settings and targets."""
    plain31, out31 = compare.archive(work, START, DAYS, 0)
    year = os.path.join(work, "year366")
    plain366, out366 = compare.archive(year, YEAR_START, YEAR_DAYS, 0)
    gz = made_once(os.path.join(work, "gz31") + "/", pack_hours(plain31, "gzip", ".gz"))
    bz2 = made_once(os.path.join(work, "bz231") + "/", pack_hours(plain31, "bzip2", ".bz2"))
    tars = made_once(os.path.join(year, "targz366") + "/", pack_months(plain366))
    radklim366, out_radklim366 = compare.archive(year, YEAR_START, YEAR_DAYS, 48, radklim=True)
    radklim_tars = made_once(os.path.join(year, "radklimtargz366") + "/",
                             pack_months(radklim366, "RW2017.002_"))
    hdf5 = made_once(os.path.join(work, "hdf5day") + "/", make_hdf5_day)

    daily = {n: made_once(os.path.join(work, "hdf5days%d" % n) + "/",
                          lambda root, n=n: hdf5_days.make(root, HDF5_DAYS_START, HDF5_DAYS, n))
             for n in (24, 144)}

    month_archives = compare.archive_files(tars)
    expected31 = result_of(program_on(program, plain31, START, DAYS, everyone, out31))
    gz_form = Form("hourly .gz", gz, START, DAYS, expected31, "zcat",
                   ["zcat"] + compare.archive_files(gz))
    bz2_form = Form("hourly .bz2", bz2, START, DAYS, expected31, "bzcat",
                    ["bzcat"] + compare.archive_files(bz2))
    tar_form = Form("monthly tar.gz", tars, YEAR_START, YEAR_DAYS,
                    result_of(program_on(program, plain366, YEAR_START, YEAR_DAYS, everyone,
                                         out366)),
                    "tar -xzOf (%d archives)" % len(month_archives),
                    ["sh", "-c", 'for a; do tar -xzOf "$a"; done', "sh"] + month_archives)
    radklim_form = Form("RADKLIM tar.gz", radklim_tars, YEAR_START, YEAR_DAYS,
                        result_of(program_on(program, radklim366, YEAR_START, YEAR_DAYS,
                                             everyone, out_radklim366)),
                        "rw_period_mean, monthly tar.gz", None, tar_form)
    hdf5_form = Form("HDF5", hdf5, HDF5_DAY, 1, os.path.join(work, "hdf5-one.asc"),
                     "rw_period_mean on CPU 0", None)
    shutil.copyfile(result_of(program_on(program, hdf5, HDF5_DAY, 1, {0},
                                         os.path.join(work, "out-hdf5-ref") + "/")),
                    hdf5_form.expected)

    daily_expected = os.path.join(work, "hdf5days-one.asc")
    shutil.copyfile(result_of(program_on(program, daily[24], HDF5_DAYS_START, HDF5_DAYS, {0},
                                         os.path.join(work, "out-hdf5days-ref") + "/")),
                    daily_expected)

    def daily_form(n, other_name, other_cmd):
        return Form("daily HDF5 %d" % n, daily[n], HDF5_DAYS_START, HDF5_DAYS, daily_expected,
                    other_name, other_cmd)
    daily_tar = {n: daily_form(n, "tar -xzOf (%d archives)" % HDF5_DAYS,
                               ["sh", "-c", 'for a; do tar -xzOf "$a"; done', "sh"] +
                               compare.archive_files(daily[n])) for n in (24, 144)}
    daily_peer = daily_form(24, "Python script", [
        compare.PY, os.path.join(HERE, "hdf5_peer.py"), daily[24],
        HDF5_DAYS_START.isoformat(), str(HDF5_DAYS)])

    return [
        ("all processors", [(gz_form, everyone, 0.1), (bz2_form, everyone, 0.15),
                            (tar_form, everyone, 0.05), (radklim_form, everyone, 1.3),
                            (hdf5_form, everyone, 0.3),
                            (daily_tar[24], everyone, 0.15), (daily_tar[144], everyone, 0.04),
                            (daily_peer, everyone, 0.02)]),
        ("pinned: program and other tool alike", [(gz_form, {0}, 0.25), (bz2_form, {0}, 1.0),
                                                  (tar_form, {0, 1}, 0.2),
                                                  (radklim_form, {0, 1}, 1.3),
                                                  (daily_tar[24], {0, 1}, 0.6)]),
    ]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("program")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--work", help="keep the forms here (default: a temporary directory)")
    ap.add_argument("--ascii-only", action="store_true", help="only the ESRI ASCII year and month")
    a = ap.parse_args()
    program = os.path.abspath(a.program)
    work = a.work or tempfile.mkdtemp(prefix="rwpm-bench-")
    os.makedirs(work, exist_ok=True)
    everyone = os.sched_getaffinity(0)
    try:
        settings = ascii_settings(work, program, everyone)
        if not a.ascii_only:
            settings = [(title, cases + ascii_cases) for (title, cases), (_, ascii_cases) in
                        zip(other_settings(work, program, everyone), settings)]
        print("\n" + compare.machine_line(work))
        print("warm page cache; %d runs each, the program and the other in turns" % a.runs)
        tables = []
        for title, cases in settings:
            rows = [(form, cpus, target, compared(work, program, form, cpus, a.runs))
                    for form, cpus, target in cases]
            tables.append((title, rows))
        for title, rows in tables:
            summary(title, rows, work)
    finally:
        if not a.work:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
