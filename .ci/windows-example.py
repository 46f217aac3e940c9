#!/usr/bin/env python3
"""The example run, Linux build against Windows build under wine, on the same archive.

Both programs get the same answers for a period over the two real RW files of the sample data (tests/data);
the Windows one gets its paths as a Windows user types them (Z:\\... is wine's drive for /).
The console lines must agree after the banner (whose date and time are the clock's): the Windows
output decoded from CP1252 and its "\\" read as "/", the Linux output in de_DE.UTF-8. The result
files must be byte-identical, the diagnostics on standard error and the --help text alike.

usage: windows-example.py LINUX_EXE WINDOWS_EXE LINUX_LOCALE_DIR WORK_DIR [WINE_PREFIX_COMMAND...]
"""
import gzip
import os
import shutil
import subprocess
import sys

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
outputs = {}
for side in ("linux", "windows"):
    os.makedirs(os.path.join(work, "out-" + side))


def answers(root, out):
    return "2014\n8\n3\n2014\n8\n11\n%s\n%s\n" % (root, out)


def win(path):
    return "Z:" + path.replace("/", "\\")


linux_env = {"PATH": "/usr/bin:/bin", "LOCPATH": locale_dir, "LC_ALL": "de_DE.UTF-8", "TZ": "UTC"}
linux = subprocess.run(
    [linux_exe], input=answers(archive + "/", work + "/out-linux/").encode(),
    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120, env=linux_env)
windows = subprocess.run(
    wine + [windows_exe],
    input=answers(win(archive + "/"), win(work + "/out-windows/")).encode("cp1252"),
    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)


def own_lines(stderr, encoding):
    """The program's diagnostics among what standard error holds (wine adds its own there)."""
    text = stderr.decode(encoding).replace("\r\n", "\n")
    return [line for line in text.split("\n") if line.startswith("rw_period_mean: ")]


# The usage text, which is no run: the same text in the ANSI code page, "\\" for "/".
linux_help = subprocess.run([linux_exe, "--help"], stdout=subprocess.PIPE, timeout=60,
                            stdin=subprocess.DEVNULL, env=linux_env)
windows_help = subprocess.run(wine + [windows_exe, "--help"], stdout=subprocess.PIPE,
                              stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

linux_lines = linux.stdout.decode("utf-8").split("\r\n")[1:]
windows_text = windows.stdout.decode("cp1252")
# The Windows paths read as the Linux ones: the drive and the separators of the two roots.
for side in ("archive", "out-windows"):
    windows_text = windows_text.replace(win(work + "/" + side + "/"), work + "/" + side + "/")
windows_lines = [
    line.replace("\\", "/") if line.startswith((work, "Fehler in: ", "Ausgabe Mittel: ")) else line
    for line in windows_text.split("\r\n")[1:]
]
windows_lines = [line.replace("/out-windows/", "/out-linux/") for line in windows_lines]

failures = []
if linux.returncode != 0 or windows.returncode != 0:
    failures.append("exit status: Linux %d, Windows %d" % (linux.returncode, windows.returncode))
if linux_lines != windows_lines:
    for i, (a, b) in enumerate(zip(linux_lines, windows_lines)):
        if a != b:
            failures.append("line %d differs:\n  Linux:   %r\n  Windows: %r" % (i + 2, a, b))
            break
    else:
        failures.append("Linux gave %d lines, Windows %d" % (len(linux_lines), len(windows_lines)))
linux_err = own_lines(linux.stderr, "utf-8")
windows_err = own_lines(windows.stderr, "cp1252")
if linux_err != windows_err or len(linux_err) != 1:
    failures.append("standard error differs:\n  Linux:   %r\n  Windows: %r" % (linux_err, windows_err))
if linux_help.returncode != 0 or windows_help.returncode != 0:
    failures.append("--help: exit status Linux %d, Windows %d"
                    % (linux_help.returncode, windows_help.returncode))
if linux_help.stdout.decode("utf-8") != windows_help.stdout.decode("cp1252").replace("\\", "/"):
    failures.append("--help differs:\n  Linux:   %r\n  Windows: %r"
                    % (linux_help.stdout[:200], windows_help.stdout[:200]))
name = "Mittel_20140803_20140811.asc"
try:
    with open(os.path.join(work, "out-linux", name), "rb") as f:
        linux_result = f.read()
    with open(os.path.join(work, "out-windows", name), "rb") as f:
        windows_result = f.read()
    if linux_result != windows_result:
        failures.append("the result files differ (%d and %d bytes)"
                        % (len(linux_result), len(windows_result)))
except OSError as e:
    failures.append("result file missing: %s" % e)
found = sum(1 for line in linux_lines if line.startswith(archive))
missing = sum(1 for line in linux_lines if line.startswith("Fehler in: "))

if failures:
    print("windows example run: FAILED")
    for f in failures:
        print(f)
    sys.exit(1)
print("windows example run: %d console lines alike (%d files added, %d hours missing), "
      "result files byte-identical (%d bytes), standard error and --help alike"
      % (len(linux_lines), found, missing, len(linux_result)))
