"""Daily archives of HDF5 hours as the climate data center ships them: one RW-hdf5-YYMMDD.tar.gz a
day in one flat folder, each hour a copy of the real sample with its times rewritten and its cells
rolled (tests/hdf5/make_hour.py), the hour's file at minute 50. With 144 members a day the other
ten-minute products of each hour (minutes 00 to 40) lie before it, copies of its bytes.

  hdf5_days.py ROOT YYYY-MM-DD DAYS MEMBERS     (MEMBERS: 24 or 144)
"""
import datetime
import io
import multiprocessing
import os
import subprocess
import sys
import tarfile
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_HOUR = os.path.join(HERE, "..", "tests", "hdf5", "make_hour.py")
SAMPLE = os.path.join(HERE, "..", "tests", "data", "raa01-rw_10000-latest-dwd---bin.hdf5")


def name(t):
    return "raa01-rw_10000-%s-dwd---bin.hdf5" % t.strftime("%y%m%d%H%M")


def make_day(job):
    root, day, members = job
    out = os.path.join(root, "RW-hdf5-%s.tar.gz" % day.strftime("%y%m%d"))
    if os.path.exists(out):
        return
    with tempfile.TemporaryDirectory() as tmp:
        lines = []
        for h in range(24):
            end = datetime.datetime(day.year, day.month, day.day, h, 50)
            lines.append("%s\t%s\tdata=np.roll(d, %d, axis=1)\n" %
                         (os.path.join(tmp, name(end)), end.strftime("%Y%m%d%H%M"),
                          day.toordinal() * 24 + h))
        listing = os.path.join(tmp, "hours.txt")
        with open(listing, "w") as f:
            f.writelines(lines)
        subprocess.run(["/usr/bin/python3", MAKE_HOUR, SAMPLE, "--many", listing], check=True)
        with tarfile.open(out + ".part", "w:gz", compresslevel=6) as tar:
            for h in range(24):
                end = datetime.datetime(day.year, day.month, day.day, h, 50)
                with open(os.path.join(tmp, name(end)), "rb") as f:
                    data = f.read()
                minutes = range(0, 60, 10) if members == 144 else [50]
                for m in minutes:
                    info = tarfile.TarInfo(name(end.replace(minute=m)))
                    info.size = len(data)
                    info.mtime = 0
                    tar.addfile(info, io.BytesIO(data))
    os.rename(out + ".part", out)


def make(root, start, days, members, jobs=None):
    os.makedirs(root, exist_ok=True)
    work = [(root, start + datetime.timedelta(days=d), members) for d in range(days)]
    with multiprocessing.Pool(jobs) as pool:
        pool.map(make_day, work)


if __name__ == "__main__":
    make(sys.argv[1], datetime.date.fromisoformat(sys.argv[2]), int(sys.argv[3]),
         int(sys.argv[4]), 8)
