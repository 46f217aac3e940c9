#!/usr/bin/python3
"""A year of ESRI ASCII hours in the climate data center's historical layout, and its mean.

  ascii_year.py ROOT YEAR [--days N]

ROOT/months/<YYYY>/RW-<YYYYMM>.tar (the archive root to read), a plain tar a month of the daily archives RW-<YYYYMMDD>.tar.gz in
day order, each holding the day's 24 grids RW_<YYYYMMDD>-<hh>50.asc in hour order (gzip -6, as
the server's are about: 1.4 MB a day); the same daily archives loose in ROOT/days/, for the
system's own unpacking of each. Every day is the real day of tests/data with the rows of
its grids rotated by a shift of its own, so that no two days compress alike and a reader that
mixed up days or rows gives another mean. expected() sums the same rotated grids with numpy, from
the text and apart from the program, and writes the mean as the program does.
"""
import argparse
import datetime
import io
import multiprocessing
import os
import sys
import tarfile

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import numpy_peer  # noqa: E402  (the program's result header)

SAMPLE = os.path.join(HERE, "..", "tests", "data", "RW-20221018-asc.tar.gz")
HEADER_LINES, ROWS = 6, 900


def sample_hours():
    """The real day's 24 grids in hour order: each as its header's lines and its rows' lines."""
    hours = []
    with tarfile.open(SAMPLE) as day:
        for member in sorted(day.getmembers(), key=lambda m: m.name):
            lines = day.extractfile(member).read().splitlines(keepends=True)
            if len(lines) != HEADER_LINES + ROWS:
                sys.exit("%s: %s is no 900-row grid" % (SAMPLE, member.name))
            hours.append((b"".join(lines[:HEADER_LINES]), lines[HEADER_LINES:]))
    if len(hours) != 24:
        sys.exit("%s: %d grids, not 24" % (SAMPLE, len(hours)))
    return hours


def shift_of(index):
    """The rotation of the rows on the day `index` from the start: distinct for 900 days."""
    return (index * 37 + 1) % ROWS


def rotated(rows, shift):
    return rows[shift:] + rows[:shift]


def day_archive(job):
    """Writes the daily archive of `day` (its index `index`) into `folder`; returns its path."""
    folder, day, index = job
    stamp = day.strftime("%Y%m%d")
    path = os.path.join(folder, "RW-%s.tar.gz" % stamp)
    shift = shift_of(index)
    mtime = datetime.datetime(day.year, day.month, day.day).timestamp() + 86400 + 4 * 3600
    with tarfile.open(path, "w:gz", compresslevel=6, format=tarfile.USTAR_FORMAT) as tar:
        for hour, (header, rows) in enumerate(sample_hours()):
            text = header + b"".join(rotated(rows, shift))
            info = tarfile.TarInfo("RW_%s-%02d50.asc" % (stamp, hour))
            info.size, info.mode, info.mtime = len(text), 0o640, mtime
            tar.addfile(info, io.BytesIO(text))
    return path


def days_from(start, days):
    return [start + datetime.timedelta(days=i) for i in range(days)]


def make(root, start, days):
    """The days from `start` on under root: loose in days/, in the months' plain tars under
    months/."""
    staging = os.path.join(root, "days")
    os.makedirs(staging)
    period = days_from(start, days)
    with multiprocessing.Pool() as pool:
        archives = pool.map(day_archive, [(staging, d, i) for i, d in enumerate(period)])
    months = {}
    for day, path in zip(period, archives):
        months.setdefault((day.year, day.month), []).append(path)
    for (year, month), paths in sorted(months.items()):
        folder = os.path.join(root, "months", "%d" % year)
        os.makedirs(folder, exist_ok=True)
        with tarfile.open(os.path.join(folder, "RW-%d%02d.tar" % (year, month)), "w",
                          format=tarfile.USTAR_FORMAT) as tar:
            for path in paths:
                tar.add(path, arcname=os.path.basename(path))


def day_sums():
    """The real day's sum of max(value, 0) per cell, in the text's order (northern row first)."""
    total = np.zeros((ROWS, 900), dtype=np.int64)
    for _, rows in sample_hours():
        grid = np.array(b"".join(rows).split(), dtype=np.int64).reshape(ROWS, 900)
        total += np.maximum(grid, 0)
    return total


def expected(path, start, days):
    """Writes at `path` the mean daily sum of the days from `start` on, as the program writes
    it."""
    day = day_sums()
    total = np.zeros_like(day)
    for index in range(days):
        total += np.roll(day, -shift_of(index), axis=0)  # row i is the day's row i + shift
    mean = total // days
    with open(path, "w", newline="") as f:
        f.write(numpy_peer.HEADER)
        np.savetxt(f, mean.reshape(1, -1), fmt="%d", delimiter=" ", newline=" ")
    return path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("year", type=int)
    ap.add_argument("--days", type=int)
    a = ap.parse_args()
    start = datetime.date(a.year, 1, 1)
    make(a.root, start, a.days or (datetime.date(a.year + 1, 1, 1) - start).days)


if __name__ == "__main__":
    main()
