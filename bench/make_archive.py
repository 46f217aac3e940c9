#!/usr/bin/python3
"""Builds an RW archive for benchmarks from the two real RW files.

Every hour gets a file of its own: one of the two real headers, and that file's data words rotated
by a step that depends on the hour, so no two files are equal and every one is realistic. Some hours
are missing and some are stamped at minute 45 instead of 50.

  make_archive.py ROOT YEAR MONTH DAY DAYS [--distinct N] [--radklim]

With --distinct N only N distinct files are written; every other hour is a hard link to one of them,
so a long period takes little disk. With --radklim the hours are the radar climatology's, made
the same way from its real hour (1100 x 900 words) and named as the climatology names them.
"""
import argparse
import datetime
import gzip
import os
import sys

import numpy as np

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")
SOURCES = ["raa01-rw_10000-1408030950-dwd---bin.gz", "raa01-rw_10000-1408102050-dwd---bin.gz"]
RADKLIM_SOURCES = ["raa01-rw2017.002_10000-1712310850-dwd---bin.gz"]
PREFIX, RADKLIM_PREFIX = "raa01-rw_10000-", "raa01-rw2017.002_10000-"


def load_sources(names, words):
    out = []
    for name in names:
        raw = gzip.open(os.path.join(DATA, name)).read()
        h = raw.index(3) + 1
        out.append((raw[:h], np.frombuffer(raw, dtype="<u2", count=words, offset=h)))
    return out


def hour_file(sources, k):
    header, words = sources[k % len(sources)]
    return header + np.roll(words, 7919 * k + 1).astype("<u2").tobytes()


def name_of(root, day, hour, minute, prefix):
    d = os.path.join(root, "%d" % day.year, "%02d" % day.month)
    return os.path.join(d, prefix + "%02d%02d%02d%02d%02d-dwd---bin" %
                        (day.year % 100, day.month, day.day, hour, minute))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("root")
    ap.add_argument("year", type=int)
    ap.add_argument("month", type=int)
    ap.add_argument("day", type=int)
    ap.add_argument("days", type=int)
    ap.add_argument("--distinct", type=int, default=0)
    ap.add_argument("--radklim", action="store_true")
    a = ap.parse_args()

    if a.radklim:
        sources, prefix = load_sources(RADKLIM_SOURCES, 1100 * 900), RADKLIM_PREFIX
    else:
        sources, prefix = load_sources(SOURCES, 900 * 900), PREFIX
    start = datetime.date(a.year, a.month, a.day)
    written = []  # paths of the distinct files, for hard links
    files = missing = minute45 = 0
    for i in range(a.days):
        day = start + datetime.timedelta(days=i)
        for hour in range(24):
            k = i * 24 + hour
            if k % 97 == 13:  # an hour without any file
                missing += 1
                continue
            minute = 45 if k % 31 == 7 else 50
            minute45 += minute == 45
            path = name_of(a.root, day, hour, minute, prefix)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            if a.distinct and len(written) >= a.distinct:
                os.link(written[k % a.distinct], path)
            else:
                with open(path, "wb") as f:
                    f.write(hour_file(sources, k))
                written.append(path)
            files += 1
    print("%d files (%d distinct), %d missing hours, %d at minute 45" %
          (files, len(written), missing, minute45), file=sys.stderr)


if __name__ == "__main__":
    main()
