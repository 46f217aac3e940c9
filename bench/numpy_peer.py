#!/usr/bin/python3
"""The same job written the way a Python user would: numpy reads each hour's RW file, adds the
usable words, and writes the mean raster with numpy's text output.

  numpy_peer.py ROOT OUTDIR YEAR MONTH DAY DAYS
"""
import datetime
import os
import sys

import numpy as np

HEADER = ("NCOLS 900\r\nNROWS 900\r\nXLLCORNER -523,4622\r\nYLLCORNER -4658,645\r\n"
          "CELLSIZE 1\r\nNODATA_VALUE -1\r\n")


def main():
    root, outdir = sys.argv[1], sys.argv[2]
    y, m, d, days = (int(v) for v in sys.argv[3:7])
    start = datetime.date(y, m, d)
    total = np.zeros(900 * 900, dtype=np.int64)
    for i in range(days):
        day = start + datetime.timedelta(days=i)
        for hour in range(24):
            for minute in (50, 45):
                path = os.path.join(root, "%d" % day.year, "%02d" % day.month,
                                    "raa01-rw_10000-%02d%02d%02d%02d%02d-dwd---bin" %
                                    (day.year % 100, day.month, day.day, hour, minute))
                if os.path.isfile(path):
                    break
            else:
                print("Fehler in: " + path)
                continue
            print(path)
            raw = open(path, "rb").read()
            h = raw.index(3) + 1
            w = np.frombuffer(raw, dtype="<u2", count=900 * 900, offset=h)
            total += np.where(w < 8192, w & 4095, 0)
    end = start + datetime.timedelta(days=days)
    name = "Mittel_%d%02d%02d_%d%02d%02d.asc" % (start.year, start.month, start.day,
                                                end.year, end.month, end.day)
    mean = (total // days).reshape(900, 900)[::-1]  # northern row first
    with open(os.path.join(outdir, name), "w", newline="") as f:
        f.write(HEADER)
        np.savetxt(f, mean.reshape(1, -1), fmt="%d", delimiter=" ", newline=" ")


if __name__ == "__main__":
    main()
