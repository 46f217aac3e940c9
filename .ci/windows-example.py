#!/usr/bin/env python3
"""The example run, Linux build against Windows build under wine, on the same archive.

Both programs get the same answers for a period over the two real RW files of the sample data (tests/data);
the Windows one gets its paths as a Windows user types them (Z:\\... is wine's drive for /).
The console lines must agree after the banner (whose date and time are the clock's): the Windows
output decoded from CP1252 and its "\\" read as "/", the Linux output in de_DE.UTF-8. The result
files must be byte-identical, the diagnostics on standard error and the --help text alike.
A second run does the same for the sample's day of ESRI ASCII grids in the month's plain tar of
daily archives, where the Windows build reaches the day's archive by its own seek.

usage: windows-example.py LINUX_EXE WINDOWS_EXE LINUX_LOCALE_DIR WORK_DIR [WINE_PREFIX_COMMAND...]
"""
import gzip
import os
import shutil
import subprocess
import sys
import tarfile

linux_exe, windows_exe, locale_dir, work = sys.argv[1:5]
wine = sys.argv[5:] or ["wine"]
data = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data")

shutil.rmtree(work, ignore_errors=True)
archive = os.path.join(work, "archive")
os.makedirs(os.path.join(archive, "2014", "08"))
for name in ("raa01-rw_10000-1408030950-dwd---bin", "raa01-rw_10000-1408102050-dwd---bin"):
    with gzip.open(os.path.join(data, name + ".gz")) as src, \
         open(os.path.join(archive, "2014", "08", name), "wb") as dst:
        shutil.copyfileobj(src, dst)
# The day's archive behind another day's, so that it is read from its offset.
ascii_archive = os.path.join(work, "ascii")
os.makedirs(os.path.join(ascii_archive, "2022"))
with tarfile.open(os.path.join(ascii_archive, "2022", "RW-202210.tar"), "w",
                  format=tarfile.GNU_FORMAT) as t:
    for day in ("17", "18"):
        t.add(os.path.join(data, "RW-20221018-asc.tar.gz"), arcname="RW-202210%s.tar.gz" % day)


def answers(start, end, root, out):
    return "%d\n%d\n%d\n%d\n%d\n%d\n%s\n%s\n" % (start + end + (root, out))


def win(path):
    return "Z:" + path.replace("/", "\\")


linux_env = {"PATH": "/usr/bin:/bin", "LOCPATH": locale_dir, "LC_ALL": "de_DE.UTF-8", "TZ": "UTC"}


def own_lines(stderr, encoding):
    """The program's diagnostics among what standard error holds (wine adds its own there)."""
    text = stderr.decode(encoding).replace("\r\n", "\n")
    return [line for line in text.split("\n") if line.startswith("rw_period_mean: ")]


def compare(label, root, start, end, result_name, errors):
    """Runs both programs over the period from `start` to `end` (year, month, day) under `root`;
    returns the failures, the console lines and the result's size. `errors`: how many lines
    standard error must hold."""
    out = {side: os.path.join(work, "out-%s-%s" % (label, side)) for side in ("linux", "windows")}
    for path in out.values():
        os.makedirs(path)
    linux = subprocess.run(
        [linux_exe], input=answers(start, end, root + "/", out["linux"] + "/").encode(),
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120, env=linux_env)
    windows = subprocess.run(
        wine + [windows_exe],
        input=answers(start, end, win(root + "/"), win(out["windows"] + "/")).encode("cp1252"),
        stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)

    linux_lines = linux.stdout.decode("utf-8").split("\r\n")[1:]
    windows_text = windows.stdout.decode("cp1252")
    # The Windows paths read as the Linux ones: the drive and the separators of the two roots.
    for path in (root, out["windows"]):
        windows_text = windows_text.replace(win(path + "/"), path + "/")
    windows_lines = [
        line.replace("\\", "/") if line.startswith((work, "/vsitar/", "Fehler in: ",
                                                    "Ausgabe Mittel: ")) else line
        for line in windows_text.split("\r\n")[1:]
    ]
    windows_lines = [line.replace(out["windows"] + "/", out["linux"] + "/")
                     for line in windows_lines]

    failures = []
    if linux.returncode != 0 or windows.returncode != 0:
        failures.append("exit status: Linux %d, Windows %d" % (linux.returncode, windows.returncode))
    if linux_lines != windows_lines:
        for i, (a, b) in enumerate(zip(linux_lines, windows_lines)):
            if a != b:
                failures.append("line %d differs:\n  Linux:   %r\n  Windows: %r" % (i + 2, a, b))
                break
        else:
            failures.append("Linux gave %d lines, Windows %d"
                            % (len(linux_lines), len(windows_lines)))
    linux_err = own_lines(linux.stderr, "utf-8")
    windows_err = own_lines(windows.stderr, "cp1252")
    if linux_err != windows_err or len(linux_err) != errors:
        failures.append("standard error differs:\n  Linux:   %r\n  Windows: %r"
                        % (linux_err, windows_err))
    size = 0
    try:
        with open(os.path.join(out["linux"], result_name), "rb") as f:
            linux_result = f.read()
        with open(os.path.join(out["windows"], result_name), "rb") as f:
            windows_result = f.read()
        size = len(linux_result)
        if linux_result != windows_result:
            failures.append("the result files differ (%d and %d bytes)"
                            % (len(linux_result), len(windows_result)))
    except OSError as e:
        failures.append("result file missing: %s" % e)
    return ["%s: %s" % (label, f) for f in failures], linux_lines, size


failures, lines, size = compare("binary", archive, (2014, 8, 3), (2014, 8, 11),
                                "Mittel_20140803_20140811.asc", 1)
found = sum(1 for line in lines if line.startswith(archive))
missing = sum(1 for line in lines if line.startswith("Fehler in: "))
ascii_failures, ascii_lines, ascii_size = compare("ascii", ascii_archive, (2022, 10, 18),
                                                  (2022, 10, 19), "Mittel_20221018_20221019.asc", 0)
failures += ascii_failures
ascii_found = sum(1 for line in ascii_lines
                  if line.startswith("/vsitar/{/vsitar/" + ascii_archive + "/2022/RW-202210.tar/"
                                     "RW-20221018.tar.gz}/"))
if not ascii_failures and ascii_found != 24:
    failures.append("ascii: %d hours read from the day's archive, not 24" % ascii_found)

# The usage text, which is no run: the same text in the ANSI code page, "\\" for "/".
linux_help = subprocess.run([linux_exe, "--help"], stdout=subprocess.PIPE, timeout=60,
                            stdin=subprocess.DEVNULL, env=linux_env)
windows_help = subprocess.run(wine + [windows_exe, "--help"], stdout=subprocess.PIPE,
                              stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
if linux_help.returncode != 0 or windows_help.returncode != 0:
    failures.append("--help: exit status Linux %d, Windows %d"
                    % (linux_help.returncode, windows_help.returncode))
if linux_help.stdout.decode("utf-8") != windows_help.stdout.decode("cp1252").replace("\\", "/"):
    failures.append("--help differs:\n  Linux:   %r\n  Windows: %r"
                    % (linux_help.stdout[:200], windows_help.stdout[:200]))

if failures:
    print("windows example run: FAILED")
    for f in failures:
        print(f)
    sys.exit(1)
print("windows example run: %d console lines alike (%d files added, %d hours missing), "
      "result files byte-identical (%d bytes), standard error and --help alike; the ASCII day "
      "in the month's tar: %d console lines alike, result files byte-identical (%d bytes)"
      % (len(lines), found, missing, size, len(ascii_lines), ascii_size))
