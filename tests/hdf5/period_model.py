# The mean daily sum of a period as the program should compute it, for the tests: numpy, pyproj
# and h5py, written apart from the program.
#   period_model.py DAYS OUT FILE ...
# Each FILE is an hour that counts: an RW file (plain or gzip) or an ODIM_H5 one. OUT: the totals
# divided by DAYS, truncated, 900 x 900 little-endian int32 from the northern row.
import functools
import gzip
import sys

import h5py
import numpy as np
import pyproj

PRODUCT = pyproj.Proj("+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +a=6370040 +b=6370040 +no_defs")


def binary_hour(data):
    words = np.frombuffer(data[data.index(b"\x03") + 1:][:2 * 900 * 900], "<u2").astype(np.int64)
    return np.where(words < 8192, words % 4096, 0).reshape(900, 900)  # row 0 the southern one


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
