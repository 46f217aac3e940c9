"""A user's first Python script for the daily archives of HDF5 hours (tarfile, h5py, numpy,
pyproj; the map between the grids made once): the sum of every hour of the period, the hour's file
at minute 50, else at 45, then the mean daily sum truncated, whose total it prints.

  hdf5_peer.py FOLDER YYYY-MM-DD DAYS
"""
import datetime
import io
import os
import sys
import tarfile

import h5py
import numpy as np
import pyproj

PRODUCT = pyproj.Proj("+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +a=6370040 +b=6370040 +no_defs")


def cell_map(projdef, xscale, yscale, rows, cols):
    col, row = np.meshgrid(np.arange(900), np.arange(900))
    lon, lat = PRODUCT(-523462.2 + (col + 0.5) * 1000.0, -4658645.0 + (row + 0.5) * 1000.0,
                       inverse=True)
    x, y = pyproj.Proj(projdef)(lon, lat)
    c = np.floor(x / xscale + 0.5).astype(np.int64)
    r = np.floor(-y / yscale + 0.5).astype(np.int64)
    inside = (c >= 0) & (c < cols) & (r >= 0) & (r < rows)
    return np.where(inside, r, 0), np.where(inside, c, 0), inside


def main():
    folder, start, days = sys.argv[1], datetime.date.fromisoformat(sys.argv[2]), int(sys.argv[3])
    total = np.zeros((900, 900), np.int64)
    grid = None
    for d in range(days):
        day = start + datetime.timedelta(days=d)
        path = os.path.join(folder, "RW-hdf5-%s.tar.gz" % day.strftime("%y%m%d"))
        if not os.path.exists(path):
            continue
        with tarfile.open(path) as tar:
            members = {m.name: m for m in tar.getmembers()}
            for h in range(24):
                for minute in (50, 45):
                    name = "raa01-rw_10000-%s%02d%02d-dwd---bin.hdf5" % (day.strftime("%y%m%d"), h,
                                                                          minute)
                    if name in members:
                        break
                else:
                    continue
                with h5py.File(io.BytesIO(tar.extractfile(members[name]).read()), "r") as f:
                    where = f["where"].attrs
                    what = f["dataset1/data1/what"].attrs
                    cells = f["dataset1/data1/data"][...].astype(np.int64)
                    if grid is None:
                        grid = cell_map(where["projdef"].decode(), float(where["xscale"]),
                                        float(where["yscale"]), *cells.shape)
                    r, c, inside = grid
                    v = cells[r, c]
                    counts = inside & (v != int(what["nodata"])) & (v != int(what["undetect"]))
                    total += np.where(counts, np.rint(v * what["gain"] * 10 + what["offset"] * 10)
                                      .astype(np.int64), 0)
    print(int((total // days).sum()))


if __name__ == "__main__":
    main()
