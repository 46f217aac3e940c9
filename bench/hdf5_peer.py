"""A user's first Python script for the daily archives of HDF5 hours: tarfile, and each hour read
with h5py and mapped with numpy and pyproj as the tests' model does it (tests/hdf5/period_model.py,
the map made once). Sums every hour of the period, the hour's file at minute 50, else at 45, and
prints the total of the mean daily sum, truncated.

  hdf5_peer.py FOLDER YYYY-MM-DD DAYS
"""
import datetime
import io
import os
import sys
import tarfile

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "hdf5"))
import period_model  # noqa: E402


def main():
    folder, start, days = sys.argv[1], datetime.date.fromisoformat(sys.argv[2]), int(sys.argv[3])
    total = np.zeros((900, 900), np.int64)
    for d in range(days):
        day = (start + datetime.timedelta(days=d)).strftime("%y%m%d")
        path = os.path.join(folder, "RW-hdf5-%s.tar.gz" % day)
        if not os.path.exists(path):
            continue
        with tarfile.open(path) as tar:
            members = {m.name: m for m in tar.getmembers()}
            for h in range(24):
                for minute in (50, 45):
                    name = "raa01-rw_10000-%s%02d%02d-dwd---bin.hdf5" % (day, h, minute)
                    if name in members:
                        total += period_model.hdf5_hour(io.BytesIO(tar.extractfile(name).read()))
                        break
    print(int((total // days).sum()))


if __name__ == "__main__":
    main()
