# The mean daily sum of a period as the program should compute it, for the tests: numpy, pyproj
# and h5py, written apart from the program.
#   period_model.py DAYS OUT FILE ...
# Each FILE is an hour that counts: an RW file (plain or gzip) of the product's grid or of the
# radar climatology's (RADKLIM, "GP1100x 900" in its header), or an ODIM_H5 one. OUT: the totals
# divided by DAYS, truncated, 900 x 900 little-endian int32 from the northern row.
import functools
import gzip
import re
import sys

import h5py
import numpy as np
import pyproj

PRODUCT = pyproj.Proj("+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +a=6370040 +b=6370040 +no_defs")


def binary_hour(data):
    header = data[:data.index(b"\x03")]
    grid = re.search(rb"GP( *[0-9]+)x( *[0-9]+)", header)
    rows = 900
    if grid and len(grid.group(1)) == 4 and len(grid.group(2)) == 4:
        rows = int(grid.group(1))
        assert (rows, int(grid.group(2))) in ((900, 900), (1100, 900)), header
    words = np.frombuffer(data[len(header) + 1:][:2 * rows * 900], "<u2").astype(np.int64)
    cells = np.where(words < 8192, words % 4096, 0).reshape(rows, 900)  # row 0 the southern one
    if rows == 900:
        return cells
    # The climatology's grid: its south-west corner lies 80 cells east and 100 south of the
    # product's, so product cell (r, c) is its cell (r + 100, c - 80), none west of column 80.
    r, c = np.meshgrid(np.arange(900), np.arange(900), indexing="ij")
    return np.where(c >= 80, cells[r + 100, np.maximum(c - 80, 0)], 0)


@functools.lru_cache(maxsize=None)
def cell_map(projdef, xscale, yscale, rows, cols):
    col, row = np.meshgrid(np.arange(900), np.arange(900))
    lon, lat = PRODUCT(-523462.2 + (col + 0.5) * 1000.0, -4658645.0 + (row + 0.5) * 1000.0,
                       inverse=True)
    x, y = pyproj.Proj(projdef)(lon, lat)
    c = np.floor(x / xscale + 0.5).astype(np.int64)
    r = np.floor(-y / yscale + 0.5).astype(np.int64)
    return r, c, (c >= 0) & (c < cols) & (r >= 0) & (r < rows)


def hdf5_hour(path):
    with h5py.File(path, "r") as f:
        where = f["where"].attrs
        what = f["dataset1/data1/what"].attrs
        cells = f["dataset1/data1/data"][...].astype(np.int64)
        rows, cols = cells.shape
        r, c, inside = cell_map(where["projdef"].decode(), float(where["xscale"]),
                                float(where["yscale"]), rows, cols)
        word = np.where(inside, cells[np.clip(r, 0, rows - 1), np.clip(c, 0, cols - 1)], -1)
        mm = word * float(what["gain"]) + float(what["offset"])
        tenths = np.rint(mm * 10).astype(np.int64)
        counts = inside & (word != int(what["nodata"])) & (word != int(what["undetect"]))
        return np.where(counts, tenths, 0)


def main():
    days, out, files = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    total = np.zeros((900, 900), np.int64)
    for path in files:
        with open(path, "rb") as f:
            data = f.read()
        if data.startswith(b"\x89HDF\r\n\x1a\n"):
            total += hdf5_hour(path)
        else:
            total += binary_hour(gzip.decompress(data) if data.startswith(b"\x1f\x8b") else data)
    with open(out, "wb") as f:
        f.write((total[::-1] // days).astype("<i4").tobytes())


if __name__ == "__main__":
    main()
