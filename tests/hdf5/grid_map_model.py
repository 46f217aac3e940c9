# The map from the RW product grid onto an HDF5 grid as PROJ computes it (pyproj), for the tests.
#   grid_map_model.py PROJDEF XSIZE YSIZE XSCALE YSCALE OUT
# OUT: for every product cell, row 1 (the southern one) first, west to east within a row: the
# point in PROJDEF's plane as two little-endian doubles x, y; then the index of the HDF5 cell that
# contains it, row by row from the northern row, or XSIZE * YSIZE outside, as little-endian int64.
import sys

import numpy as np
import pyproj

projdef, xsize, ysize, xscale, yscale, out = sys.argv[1:]
xsize, ysize, xscale, yscale = int(xsize), int(ysize), float(xscale), float(yscale)
product = pyproj.Proj("+proj=stere +lat_0=90 +lat_ts=60 +lon_0=10 +a=6370040 +b=6370040 +units=m +no_defs")
target = pyproj.Proj(projdef)

col, row = np.meshgrid(np.arange(1, 901), np.arange(1, 901))
x = -523462.2 + (col - 0.5) * 1000.0
y = -4658645.0 + (row - 0.5) * 1000.0
lon, lat = product(x.ravel(), y.ravel(), inverse=True)
px, py = target(lon, lat)
c = np.floor(px / xscale + 0.5)
r = np.floor(-py / yscale + 0.5)
inside = (c >= 0) & (c < xsize) & (r >= 0) & (r < ysize)
index = np.where(inside, r * xsize + c, xsize * ysize).astype("<i8")
with open(out, "wb") as f:
    f.write(np.stack([px, py], axis=1).astype("<f8").tobytes())
    f.write(index.tobytes())
