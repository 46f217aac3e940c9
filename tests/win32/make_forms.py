#!/usr/bin/env python3
"""The input forms of the Windows build's tests, made on the build host with its own tools
(gzip, bzip2, tar, python's tarfile): the tests under wine have none of them to call.

  make_forms.py SAMPLE_DATA OUT

OUT/realday/<form>/: the real day of 18 October 2022 (the sample's hourly grids as binary RW
files) in every form the weather service distributes, as tests/real_day_forms_test.cc packs it;
OUT/edge/<case>/: the hours of 1 June 2016 for the cases of tests/month_archive_test.cc and
tests/hour_lookup_test.cc, each file holding 1 << hour in its first cell and its minute in the
second.
"""
import array
import bz2
import gzip
import io
import os
import shutil
import subprocess
import sys
import tarfile

NODATA = 0x29C4


def rw_of_grid(path, stamp):
    """An hourly ESRI ASCII grid (rows from the north, -1 no data) as an RW file."""
    with open(path) as f:
        lines = f.read().split("\n")
    values = [int(v) for line in lines[6:] for v in line.split()]
    rows = [values[r * 900:(r + 1) * 900] for r in range(900)]
    header = ("RW18" + stamp + "10000" + "1022BY1620140VS 3SW   2.28.1PR E-01INT  60GP 900x 900MS 0<>")
    words = array.array("H", [NODATA if v < 0 else v for row in reversed(rows) for v in row])
    if sys.byteorder != "little":
        words.byteswap()
    return header.encode() + b"\x03" + words.tobytes()


def marker_file(hour, minute):
    words = [1 << hour, minute]
    data = bytearray(2 * 810000)
    for i, w in enumerate(words):
        data[2 * i], data[2 * i + 1] = w & 0xFF, w >> 8
    return b"RW\x03" + bytes(data)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def tar(path, members):
    """members: (name, bytes) for files, (name, target, "sym" or "hard") for links."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with tarfile.open(path, "w:gz" if path.endswith(".gz") else "w",
                      format=tarfile.GNU_FORMAT) as t:
        for m in members:
            info = tarfile.TarInfo(m[0])
            if len(m) == 3:
                info.type = tarfile.SYMTYPE if m[2] == "sym" else tarfile.LNKTYPE
                info.linkname = m[1]
                t.addfile(info)
            else:
                info.size = len(m[1])
                t.addfile(info, io.BytesIO(m[1]))


def name(stamp):
    return "raa01-rw_10000-%s-dwd---bin" % stamp


def realday(sample, out):
    grids = os.path.join(out, "grids")
    os.makedirs(grids, exist_ok=True)
    subprocess.run(["tar", "xzf", os.path.join(sample, "RW-20221018-asc.tar.gz"), "-C", grids],
                   check=True)
    files = {}
    for h in range(24):
        files[name("221018%02d50" % h)] = rw_of_grid(
            os.path.join(grids, "RW_20221018-%02d50.asc" % h), "%02d50" % h)
    shutil.rmtree(grids)
    other = files[name("2210180750")]
    base = os.path.join(out, "realday")
    order = sorted(files)
    for n in order:
        data = files[n]
        write(os.path.join(base, "plain", "2022", "10", n), data)
        write(os.path.join(base, "gz", "2022", "10", n + ".gz"), gzip.compress(data))
        write(os.path.join(base, "bz2", "2022", "10", n + ".bz2"), bz2.compress(data))
        write(os.path.join(base, "flat", n + ".gz"), gzip.compress(data))
        for m in ("00", "10", "20", "30", "40"):
            write(os.path.join(base, "flat", n.replace("50-dwd", m + "-dwd") + ".gz"),
                  gzip.compress(other))
    tar(os.path.join(base, "tar", "2022", "RW202210.tar"), [(n, files[n]) for n in order])
    tar(os.path.join(base, "targz", "2022", "RW202210.tar.gz"),
        [(n + ".gz", gzip.compress(files[n])) for n in order])
    daily = io.BytesIO()
    with tarfile.open(fileobj=daily, mode="w", format=tarfile.GNU_FORMAT) as t:
        for n in order:
            info = tarfile.TarInfo(n)
            info.size = len(files[n])
            t.addfile(info, io.BytesIO(files[n]))
    tar(os.path.join(base, "daily", "2022", "RW202210.tar"),
        [("RW-20221018.tar", daily.getvalue())])


def edge(out):
    base = os.path.join(out, "edge")
    m = lambda h, minute=50: (name("160601%02d%02d" % (h, minute)), marker_file(h, minute))
    # Which file counts: a plain file beside the archive's member (hour 0), minutes 50 and 45
    # both in the archive (1), only 45 there (2).
    write(os.path.join(base, "counts", "2016", "06", m(0)[0]), marker_file(0, 10))
    tar(os.path.join(base, "counts", "2016", "RW201606.tar"), [m(0), m(1, 45), m(1), m(2, 45)])
    # Members in reverse order, in a tar.gz.
    tar(os.path.join(base, "reversed", "2016", "RW201606.tar.gz"), [m(h) for h in (5, 4, 3, 2, 1, 0)])
    # Links and names that reach out: never used; hour 5 is.
    tar(os.path.join(base, "unsafe", "2016", "RW201606.tar"),
        [(m(0)[0], m(5)[0], "sym"), ("../" + m(1)[0], m(1)[1]), (m(2)[0], m(5)[0], "hard"),
         ("/" + m(3)[0], m(3)[1]), m(5)])
    # Damaged: a truncated .gz, a corrupt .bz2, a tar cut inside its second member; a plain name
    # holding gzip data, which is read.
    write(os.path.join(base, "truncated_gz", "2016", "06", m(0)[0] + ".gz"),
          gzip.compress(m(0)[1])[:300])
    corrupt = bytearray(bz2.compress(m(0)[1]))
    corrupt[60:64] = b"XXXX"
    write(os.path.join(base, "corrupt_bz2", "2016", "06", m(0)[0] + ".bz2"), bytes(corrupt))
    tar(os.path.join(base, "cut_tar", "2016", "RW201606.tar"), [m(0), m(1), m(2)])
    with open(os.path.join(base, "cut_tar", "2016", "RW201606.tar"), "r+b") as f:
        f.truncate(2000000)
    write(os.path.join(base, "gzip_in_plain_name", "2016", "06", m(0)[0]), gzip.compress(m(0)[1]))


def main():
    sample, out = sys.argv[1:3]
    if os.path.isdir(out):
        shutil.rmtree(out)
    realday(sample, out)
    edge(out)
    open(os.path.join(out, "done"), "w").close()


if __name__ == "__main__":
    main()
