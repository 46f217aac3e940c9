#!/usr/bin/env python3
"""The Windows build at a real console: wine gives a program whose standard streams are a
terminal a console of its own, with the code page of a German console (850), where the user's
typing is echoed and Ctrl+Z and Ctrl+C are keys. Each run here types its answers only once the
prompt for them has been shown, as a user does, and reads the screen.

usage: console_win32.py WINE PROGRAM_EXE DATA_DIR INTERRUPT_HELPER_EXE
Exit status 0 when every check passed, 1 otherwise, 77 when no terminal can be had (skipped).
"""
import array
import fcntl
import os
import re
import select
import shutil
import struct
import sys
import tempfile
import termios
import time
import tty

try:
    import pty
except ImportError:
    sys.exit(77)

wine, program, data, interrupt_helper = sys.argv[1:5]
ESCAPE = re.compile(rb"\x1b\[[0-9;?]*[A-Za-z]")
RW_NAME = "raa01-rw_10000-1408030950-dwd---bin"


class Console:
    """The program on a terminal in raw mode, so that every key reaches wine's console as typed."""

    def __init__(self, argv=None, stdin=None):
        argv = argv or [program]
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            tty.setraw(0)
            if stdin is not None:
                # Standard input redirected from a file, the output still on the console.
                os.dup2(os.open(stdin, os.O_RDONLY), 0)
            # Wide enough that no path of these runs is wrapped onto a second line.
            fcntl.ioctl(1, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 400, 0, 0))
            os.execvp(wine, [wine] + argv)
        self.raw = b""
        self.ended = False

    def screen(self):
        return ESCAPE.sub(b"", self.raw).decode("utf-8", "replace").replace("\r", "")

    def pump(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if ready:
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                chunk = b""
            self.raw += chunk
            self.ended = self.ended or not chunk

    def wait_for(self, text, count, seconds=90):
        deadline = time.time() + seconds
        while self.screen().count(text) < count:
            if self.ended or time.time() > deadline:
                raise AssertionError("no prompt %r on the screen (%s):\n%s" % (text, "ended" if self.ended else "timed out", self.screen()[-500:]))
            self.pump(0.1)

    def finish(self, seconds=60):
        """Waits for the program to end (killing it after `seconds`); returns its wait status.
        The end of the program, not of the terminal's output, is waited for: a service that wine
        starts on the way may hold the terminal open long after."""
        deadline = time.time() + seconds
        status = None
        while status is None:
            pid, st = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                status = st
            elif time.time() > deadline:
                os.kill(self.pid, 9)
                _, status = os.waitpid(self.pid, 0)
            else:
                self.pump(0.1)
        drained = time.time() + 1
        while not self.ended and time.time() < drained:
            self.pump(0.1)
        os.close(self.fd)
        return status


PROMPTS = ["Jahr (JJJJ):", "Monat  (MM):", "Tag    (TT):"] * 2 + [
    "Daten-Pfad für RW-Dateien (d:\\rw-format\\):",
    "Daten-Pfad für Ergebnis-Datei (d:\\rw-format\\):"]


def typed_run(keys):
    """Types each of `keys` at its prompt; returns the screen and the wait status."""
    console = Console()
    seen = {}
    for prompt, key in zip(PROMPTS, keys):
        seen[prompt] = seen.get(prompt, 0) + 1
        console.wait_for(prompt, seen[prompt])
        os.write(console.fd, key)
    status = console.finish()
    return console.screen(), status


def expected_result(rw, days):
    """The result file of `rw` added `days` times over `days` days."""
    with open(rw, "rb") as f:
        raw = f.read()
    words = array.array("H")
    words.frombytes(raw[raw.index(3) + 1:][:1620000])
    if sys.byteorder != "little":
        words.byteswap()
    head = ("NCOLS 900\r\nNROWS 900\r\nXLLCORNER -523,4622\r\nYLLCORNER -4658,645\r\n"
            "CELLSIZE 1\r\nNODATA_VALUE -1\r\n")
    rows = []
    for y in range(899, -1, -1):
        row = words[y * 900:(y + 1) * 900]
        rows.append("".join("%d " % (w & 4095 if w < 8192 else 0) for w in row))
    return (head + "".join(rows)).encode("ascii")


def example_run(work, check):
    """The example run, typed: an archive under a folder with an umlaut, typed as the user types it."""
    root = os.path.join(work, "Müller", "rw")
    out = os.path.join(work, "Müller", "für")
    os.makedirs(os.path.join(root, "2016", "06"))
    os.makedirs(out)
    found = os.path.join(root, "2016", "06", "raa01-rw_10000-1606010050-dwd---bin")
    shutil.copyfile(os.path.join(data, RW_NAME), found)
    win_root = "Z:" + root.replace("/", "\\") + "\\"
    win_out = "Z:" + out.replace("/", "\\") + "\\"
    screen, status = typed_run([b"2016\r", b"6\r", b"1\r", b"2016\r", b"6\r", b"2\r",
                                win_root.encode() + b"\r", win_out.encode() + b"\r"])
    lines = screen.split("\n")
    for line in ["Mittelwertbildung von 1h-RADOLAN RW binär Dateien",
                 "Ausgabe in ASCII Format für ArcGIS Raster  (Version: 09.2016.1)",
                 "Ab welchem Start-Datum (TT.MM.JJJJ) möchten Sie den Mittelwert bilden?",
                 "Anzahl Tage: 1",
                 win_root + "2016\\06\\raa01-rw_10000-1606010050-dwd---bin",
                 "Fehler in: " + win_root + "2016\\06\\raa01-rw_10000-1606012345-dwd---bin",
                 "Ausgabe Mittel: " + win_out + "Mittel_20160601_20160602.asc"]:
        check(line in lines, "no line %r" % line, screen)
    if german:
        check("  von Datum: 01.06.2016" in lines, "no German date", screen)
    # The typed answers are echoed by the console, behind their prompts.
    check(any(l.startswith("Jahr (JJJJ):") and l.endswith("2016") for l in lines),
          "the year typed is not echoed behind its prompt", screen)
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "status %r" % status, screen)
    try:
        with open(os.path.join(out, "Mittel_20160601_20160602.asc"), "rb") as f:
            check(f.read() == expected_result(found, 1), "wrong result file")
    except OSError as e:
        check(False, "no result file: %s" % e, screen)


def ctrl_z(work, check):
    """Ctrl+Z typed at the day prompt ends the input: the day reads 0, the date is impossible."""
    screen, status = typed_run([b"2016\r", b"6\r", b"\x1a\r"])
    check("EConvertError: Ungültiges Argument zum Codieren des Datums" in screen,
          "no failure line of the impossible date", screen)
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 1, "status %r" % status)


def ctrl_c(work, check):
    """Ctrl+C at a prompt ends the run at once, as the system's handling does: no failure line.
    Wine's console drops a Ctrl+C typed before the program reads, so the key is pressed again
    until the run ends, as a user would."""
    started = time.time()
    console = Console()
    console.wait_for("Jahr (JJJJ):", 1)
    os.write(console.fd, b"2016\r")
    console.wait_for("Monat  (MM):", 1)
    for _ in range(30):
        time.sleep(0.5)
        os.write(console.fd, b"\x03")
        console.pump(2)
        if console.ended:
            break
    status = console.finish(10)
    screen = console.screen()
    check("Monat  (MM):" in screen and "Error" not in screen and "Tag    (TT):" not in screen,
          "the run went on or reported a failure", screen)
    check(not (os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0), "ended as a normal run")
    check(time.time() - started < 100, "took %.0f s to end" % (time.time() - started))


def ctrl_c_while_writing(work, check):
    """Ctrl+C while the result file is written: the temporary file is removed and an older result
    keeps its content, and the system's handling still ends the process."""
    name = "Mittel_20160601_20160603.asc"
    with open(os.path.join(work, name), "wb") as f:
        f.write(b"older result")
    console = Console([interrupt_helper, "Z:" + os.path.join(work, name).replace("/", "\\")])
    status = console.finish(60)
    screen = console.screen()
    check("writing" in screen and "not ended" not in screen,
          "the helper did not write, or Ctrl+C did not end it", screen)
    check(sorted(os.listdir(work)) == [name], "left in the directory: %s" % os.listdir(work))
    with open(os.path.join(work, name), "rb") as f:
        check(f.read() == b"older result", "the older result changed")


def redirected_input(work, check):
    """Answers from a file, output on the console: the file is read in the ANSI code page (1252),
    the console written in its own (850). The euro sign of a folder's name is in the one and not
    in the other: the folder is found, and the console shows the page's default character."""
    root = os.path.join(work, "€uro", "rw")
    found = os.path.join(root, "2016", "06", "raa01-rw_10000-1606010050-dwd---bin")
    os.makedirs(os.path.dirname(found))
    shutil.copyfile(os.path.join(data, RW_NAME), found)
    win_work = "Z:" + work.replace("/", "\\") + "\\"
    answers = os.path.join(work, "answers.txt")
    with open(answers, "wb") as f:
        f.write(("2016\r\n6\r\n1\r\n2016\r\n6\r\n2\r\n%s€uro\\rw\\\r\n%s€uro\\\r\n"
                 % (win_work, win_work)).encode("cp1252"))
    console = Console(stdin=answers)
    status = console.finish(60)
    lines = console.screen().split("\n")
    for line in ["Mittelwertbildung von 1h-RADOLAN RW binär Dateien",
                 win_work + "?uro\\rw\\2016\\06\\raa01-rw_10000-1606010050-dwd---bin",
                 "Ausgabe Mittel: " + win_work + "?uro\\Mittel_20160601_20160602.asc"]:
        check(line in lines, "no line %r" % line, console.screen())
    check(os.WIFEXITED(status) and os.WEXITSTATUS(status) == 0, "status %r" % status)
    check(os.path.exists(os.path.join(work, "€uro", "Mittel_20160601_20160602.asc")),
          "no result file in the folder with the euro sign")


def attempt(case):
    """The case's failures, or [] when it passed."""
    failures = []

    def check(condition, what, screen=""):
        if not condition:
            failures.append(what + ("\n" + screen[-800:] if screen else ""))

    work = tempfile.mkdtemp(prefix="rwpm-")
    try:
        case(work, check)
    except AssertionError as e:
        failures.append(str(e))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return failures


german = os.environ.get("RWPM_REQUIRE_GERMAN_REGION", "") not in ("", "0")
failed = 0
cases = (example_run, redirected_input, ctrl_z, ctrl_c, ctrl_c_while_writing)
for case in cases:
    started = time.time()
    failures = attempt(case)
    if failures:
        # Wine now and then fails to start a program on a busy machine; one more try tells that
        # from a fault of the program's.
        print("console %s: failed once, tried again:\n- %s" % (case.__name__, "\n- ".join(failures)))
        failures = attempt(case)
    print("console %s: %s (%.1f s)" % (case.__name__, "FAILED" if failures else "passed",
                                      time.time() - started))
    for f in failures:
        print("- " + f)
    failed += bool(failures)
print("%d passed, %d failed" % (len(cases) - failed, failed))
sys.exit(1 if failed else 0)
