# An HDF5 hour for the tests, made from the real sample with h5py (the HDF5 library).
#   make_hour.py SAMPLE OUT END [EDIT ...]
#   make_hour.py SAMPLE --many LIST     (LIST: one hour a line, OUT END EDIT ... separated by tabs)
#   make_hour.py SAMPLE --table TABLE DIR END
#                                       (DIR/case<n>.hdf5 for the n-th case of TABLE, from 0: one a
#                                       line, CODE GAIN OFFSET EDIT ... separated by tabs; # begins
#                                       a comment line; as tests/hdf5/checks.tsv)
# END is the hour's end, YYYYMMDDhhmm: the end and start (one hour before) of /dataset1/what and
# /what's date and time are rewritten to it. Each EDIT, in order:
#   data=EXPR          the cells become EXPR of d (the sample's uint16 cells, numpy as np)
#   layout=contiguous  the cells stored without chunks or compression
#   layout=chunks:R:C  in chunks of R x C cells, deflated
#   dtype=T            the cells stored as numpy type T (">u2", "<i2", "<f4", ...)
#   shape=R:C          the cells reshaped (a 3-D shape keeps a leading 1: shape=1:1200:1100)
#   external=PATH      the cells stored raw in the file PATH outside the hour (H5Pset_external),
#                      written there (a relative PATH in the hour's folder) unless it exists
#   filter=ID          the cells in one chunk behind the filter ID (unknown to the library), the
#                      chunk's bytes written as they are
#   unwritten=LAYOUT   the data set made with the fill value 65535 and only its first R rows
#                      written: "contiguous" (none), or "chunks:R:C" (the first row of chunks)
#   link=NAME:FILE:TARGET  the object at NAME (a path) replaced by a link to TARGET in FILE
#   soft=NAME:TARGET   the object at NAME replaced by a soft link to TARGET in the hour
#   extra=MB           another data set of MB megabytes of random bytes beside the hour's
#   GROUP@NAME=VALUE   the attribute set: "s:text" (fixed length), "v:text" (variable length),
#                      both ASCII; "u:text" (variable length UTF-8, as h5py stores a str),
#                      "t:text" (fixed length UTF-8); "f:number" (double), "i:number" (int64)
#   GROUP@NAME=        the attribute removed
import datetime
import os
import shutil
import sys

import h5py
import numpy as np

def put(obj, name, value):
    if name in obj.attrs:
        del obj.attrs[name]
    if value == "":
        return
    kind, text = value.split(":", 1)
    if kind == "s":
        obj.attrs.create(name, np.bytes_(text))
    elif kind == "v":
        obj.attrs.create(name, text, dtype=h5py.string_dtype("ascii"))
    elif kind == "u":
        obj.attrs[name] = text
    elif kind == "t":
        data = text.encode("utf-8")
        obj.attrs.create(name, np.bytes_(data), dtype=h5py.string_dtype("utf-8", len(data)))
    elif kind == "f":
        obj.attrs.create(name, np.float64(text))
    else:
        obj.attrs.create(name, np.int64(text))


def make(sample, out, end, edits):
    shutil.copyfile(sample, out)
    stop = datetime.datetime.strptime(end, "%Y%m%d%H%M")
    start = stop - datetime.timedelta(hours=1)
    with h5py.File(out, "r+") as f:
        what = f["dataset1/what"]
        for group, name, value in [(what, "enddate", stop.strftime("%Y%m%d")),
                                   (what, "endtime", stop.strftime("%H%M%S")),
                                   (what, "startdate", start.strftime("%Y%m%d")),
                                   (what, "starttime", start.strftime("%H%M%S")),
                                   (f["what"], "date", stop.strftime("%Y%m%d")),
                                   (f["what"], "time", stop.strftime("%H%M%S"))]:
            put(group, name, "s:" + value)
        d = f["dataset1/data1/data"][...]
        layout = {"chunks": "whole", "compression": "gzip", "compression_opts": 4}
        dtype = d.dtype
        changed = False
        for edit in edits:
            key, value = edit.split("=", 1)
            if key in ("link", "soft"):
                name, *target = value.split(":")
                if name in f:
                    del f[name]
                f[name] = (h5py.ExternalLink(target[0], target[1]) if key == "link"
                           else h5py.SoftLink(target[0]))
            elif key == "extra":
                rng = np.random.default_rng(1)
                f.create_dataset("extra", data=rng.integers(0, 255, int(value) << 20, dtype=np.uint8))
            elif key in ("external", "filter", "unwritten"):
                layout = {key: value}
                changed = True
            elif "@" in key:
                group, name = key.split("@", 1)
                put(f[group], name, value)
            elif key == "data":
                d = eval(value, {"np": np, "d": d})
                changed = True
            elif key == "layout":
                if value == "contiguous":
                    layout = {}
                else:
                    rows, cols = value.split(":")[1:]
                    layout = {"chunks": (int(rows), int(cols)), "compression": "gzip"}
                changed = True
            elif key == "dtype":
                dtype = np.dtype(value)
                changed = True
            elif key == "shape":
                d = d.reshape(tuple(int(n) for n in value.split(":")))
                changed = True
        if changed:
            del f["dataset1/data1/data"]
            store(f["dataset1/data1"], d.astype(dtype), layout, os.path.dirname(out))


def store(group, d, layout, folder):
    if "external" in layout:
        # The cells are written to the file unless it is there already (/etc/passwd, a FIFO).
        name = layout["external"]
        path = name if os.path.isabs(name) else os.path.join(folder or ".", name)
        if not os.path.exists(path):
            with open(path, "wb") as cells:
                cells.write(d.astype("<u2").tobytes())
        dcpl = h5py.h5p.create(h5py.h5p.DATASET_CREATE)
        dcpl.set_external(name.encode(), 0, h5py.h5f.UNLIMITED)
        space = h5py.h5s.create_simple(d.shape)
        h5py.h5d.create(group.id, b"data", h5py.h5t.STD_U16LE, space, dcpl=dcpl)
    elif "filter" in layout:
        data = group.create_dataset("data", shape=d.shape, dtype=d.dtype, chunks=d.shape,
                                    compression=int(layout["filter"]), allow_unknown_filter=True)
        data.id.write_direct_chunk((0, 0), d.tobytes(), filter_mask=0)
    elif "unwritten" in layout:
        kind = layout["unwritten"]
        options = {"fillvalue": 65535}
        if kind != "contiguous":
            rows, cols = (int(n) for n in kind.split(":")[1:])
            options.update(chunks=(rows, cols), compression="gzip")
        data = group.create_dataset("data", shape=d.shape, dtype=d.dtype, **options)
        if kind != "contiguous":
            data[:rows] = d[:rows]
    else:
        if layout.get("chunks") == "whole":
            layout["chunks"] = d.shape
        group.create_dataset("data", data=d, **layout)


if sys.argv[2] == "--table":
    os.makedirs(sys.argv[4], exist_ok=True)
    with open(sys.argv[3]) as table:
        cases = [line.rstrip("\n").split("\t") for line in table
                 if line.strip() and not line.startswith("#")]
    for n, case in enumerate(cases):
        make(sys.argv[1], os.path.join(sys.argv[4], "case%d.hdf5" % n), sys.argv[5], case[3:])
elif sys.argv[2] == "--many":
    with open(sys.argv[3]) as hours:
        for line in hours:
            if line.strip():
                out, end, *edits = line.rstrip("\n").split("\t")
                make(sys.argv[1], out, end, edits)
else:
    make(sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:])
