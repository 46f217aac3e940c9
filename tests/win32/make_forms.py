#!/usr/bin/env python3
"""The input forms of the Windows build's tests, made on the build host with its own tools
(gzip, bzip2, tar, python's tarfile): the tests under wine have none of them to call.

  make_forms.py SAMPLE_DATA OUT

OUT/realday/<form>/: the real day of 18 October 2022 (the sample's hourly grids as binary RW
files, and the grids themselves, asc_*) in every form the weather service distributes, as
tests/real_day_forms_test.cc packs it;
OUT/edge/<case>/: the hours of 1 June 2016 for the cases of tests/month_archive_test.cc and
tests/hour_lookup_test.cc, each file holding 1 << hour in its first cell and its minute in the
second, the archive cases also under the radar climatology's names (<case>_radklim), and damaged
ESRI ASCII grids as tests/ascii_forms_test.cc damages them (asc_*);
OUT/radklim/<form>/: a day of the climatology's hours (1 December 2025) made from its real hour,
hour h's cell values times h % 7 + 1, in each form it comes in, as
tests/radklim_period_test.cc makes them; radklim/grid_*: its hour 1 with a header that names
another grid.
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
    head, rest = "RW18" + stamp + "10000" + "1022", "VS 3SW   2.28.1PR E-01INT  60GP 900x 900MS 0<>"
    # BY: the file's length, the header and its byte 3 included.
    header = head + "BY%d" % (len(head) + 2 + 7 + len(rest) + 1 + 2 * 810000) + rest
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


def name(stamp, prefix="raa01-rw_10000-"):
    return "%s%s-dwd---bin" % (prefix, stamp)


RADKLIM_PREFIX = "raa01-rw2017.002_10000-"


def scaled(sample, factor):
    """The climatology's hour with every cell's value times factor (at most 4095), flags kept."""
    header = sample.index(3) + 1
    words = array.array("H", sample[header:])
    if sys.byteorder != "little":
        words.byteswap()
    words = array.array("H", [(w & 0xF000) | min(4095, (w & 0xFFF) * factor) for w in words])
    if sys.byteorder != "little":
        words.byteswap()
    return sample[:header] + words.tobytes()


def radklim(sample_dir, out):
    with gzip.open(os.path.join(sample_dir, "raa01-rw2017.002_10000-1712310850-dwd---bin.gz")) as f:
        sample = f.read()
    base = os.path.join(out, "radklim")
    # Seven distinct hours, each compressed once.
    by_factor = [scaled(sample, f) for f in range(1, 8)]
    gzipped = [gzip.compress(d, 1) for d in by_factor]
    files = {name("251201%02d50" % h, RADKLIM_PREFIX): by_factor[h % 7] for h in range(24)}
    order = sorted(files)
    for h, n in enumerate(order):
        data = files[n]
        write(os.path.join(base, "plain", "2025", "12", n), data)
        mixed = [(n, data), (n + ".gz", gzipped[h % 7]), (n + ".bz2", bz2.compress(data, 1))]
        write(os.path.join(base, "mixed", "2025", "12", mixed[h % 3][0]), mixed[h % 3][1])
        write(os.path.join(base, "flat", n + ".gz"), gzipped[h % 7])
    tar(os.path.join(base, "targz", "2025", "RW2017.002_202512.tar.gz"),
        [(n, files[n]) for n in order])
    gp = sample.index(b"GP1100x 900")
    for case, token in (("grid_1200x1100", b"GP1200x1100"), ("grid_460x460", b"GP 460x 460")):
        write(os.path.join(base, case, "2025", "12", name("2512010150", RADKLIM_PREFIX)),
              sample[:gp] + token + sample[gp + len(token):])


def realday(sample, out):
    grids = os.path.join(out, "grids")
    os.makedirs(grids, exist_ok=True)
    subprocess.run(["tar", "xzf", os.path.join(sample, "RW-20221018-asc.tar.gz"), "-C", grids],
                   check=True)
    files = {}
    for h in range(24):
        files[name("221018%02d50" % h)] = rw_of_grid(
            os.path.join(grids, "RW_20221018-%02d50.asc" % h), "%02d50" % h)
    base = os.path.join(out, "realday")
    ascii_forms(os.path.join(sample, "RW-20221018-asc.tar.gz"), grids, base)
    shutil.rmtree(grids)
    other = files[name("2210180750")]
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


def ascii_forms(daily, grids, base):
    """The real day's ESRI ASCII grids as the climate data center ships them and users unpack
    them: loose in the month's folder and in the root, the daily archive in either, and the
    month's plain tar of daily archives. There the days before and after hold the 18th's names,
    each with hour 7's grid, so that hours read from any other offset than the 18th's archive's
    would change the result."""
    asc = sorted(n for n in os.listdir(grids) if n.endswith(".asc"))
    for form, folder in (("asc_month", "2022/10"), ("asc_root", "")):
        os.makedirs(os.path.join(base, form, folder), exist_ok=True)
        for n in asc:
            shutil.copyfile(os.path.join(grids, n), os.path.join(base, form, folder, n))
    for form, folder in (("asc_daily", "2022/10"), ("asc_daily_root", "")):
        os.makedirs(os.path.join(base, form, folder), exist_ok=True)
        shutil.copyfile(daily, os.path.join(base, form, folder, "RW-20221018.tar.gz"))
    with open(daily, "rb") as f:
        day = f.read()

    packed = io.BytesIO()
    with tarfile.open(fileobj=packed, mode="w:gz", compresslevel=1,
                      format=tarfile.GNU_FORMAT) as t:
        for n in asc:
            t.add(os.path.join(grids, "RW_20221018-0750.asc"), arcname=n)
    other = packed.getvalue()
    tar(os.path.join(base, "asc_month_tar", "2022", "RW-202210.tar"),
        [("RW-20221017.tar.gz", other), ("RW-20221018.tar.gz", day),
         ("RW-20221019.tar.gz", other)])


def edge(sample, out):
    base = os.path.join(out, "edge")
    m = lambda h, minute=50: (name("160601%02d%02d" % (h, minute)), marker_file(h, minute))
    k = lambda h: (name("160601%02d50" % h, RADKLIM_PREFIX), marker_file(h, 50))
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
    # The archive cases under the climatology's names, in its monthly archive.
    tar(os.path.join(base, "unsafe_radklim", "2016", "RW2017.002_201606.tar"),
        [(k(0)[0], k(5)[0], "sym"), ("../" + k(1)[0], k(1)[1]), (k(2)[0], k(5)[0], "hard"),
         ("/" + k(3)[0], k(3)[1]), k(5)])
    cut = os.path.join(base, "cut_tar_radklim", "2016", "RW2017.002_201606.tar")
    tar(cut, [k(0), k(1), k(2)])
    with open(cut, "r+b") as f:
        f.truncate(2000000)
    corrupt = os.path.join(base, "cut_targz_radklim", "2016", "RW2017.002_201606.tar.gz")
    tar(corrupt, [k(0), k(1), k(2)])
    with open(corrupt, "r+b") as f:
        f.truncate(1000)
    # An ESRI ASCII grid (a real hour's) with a token that is no number in its 300th line, and
    # one cut within its rows.
    with tarfile.open(os.path.join(sample, "RW-20221018-asc.tar.gz")) as t:
        grid = t.extractfile("RW_20221018-0050.asc").read()
    lines = grid.split(b"\n")
    assert lines[299].startswith(b"-1 ")
    lines[299] = b"x" + lines[299][2:]
    asc = os.path.join("2016", "06", "RW_20160601-0050.asc")
    write(os.path.join(base, "asc_token", asc), b"\n".join(lines))
    write(os.path.join(base, "asc_cut", asc), grid[:900000])


def main():
    sample, out = sys.argv[1:3]
    if os.path.isdir(out):
        shutil.rmtree(out)
    realday(sample, out)
    edge(sample, out)
    radklim(sample, out)
    open(os.path.join(out, "done"), "w").close()


if __name__ == "__main__":
    main()
