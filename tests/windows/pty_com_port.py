#!/usr/bin/env python3
"""Runs a Windows test program under Wine with a pseudo-terminal as a COM port.

The pty's slave is mapped as COM<n> in the Wine prefix (dosdevices/com<n>),
modem_lines.c (built here, preloaded into Wine) gives it modem lines kept in
a state file, and this script is the far end: it echoes the probe byte 0x78
and keeps every byte received in a log. The program finds the port number,
the state file and the log through ORUAPI_TEST_COM, ORUAPI_TEST_LINES and
ORUAPI_TEST_RECEIVED (Windows paths on Wine's Z: drive).

usage: pty_com_port.py EMULATOR PROGRAM [ARGS...]
"""
import os
import pty
import subprocess
import sys
import tempfile
import threading

PORT = 42  # a COM port number no prefix maps by itself
PROBE = 0x78


def far_end(master, received_path, stop):
    with open(received_path, "ab", buffering=0) as log:
        while not stop.is_set():
            try:
                data = os.read(master, 256)
            except OSError:
                return
            if not data:
                return
            log.write(data)
            echo = bytes(b for b in data if b == PROBE)
            if echo:
                os.write(master, echo)


def windows_path(path):
    return "Z:" + path.replace("/", "\\")


def main():
    emulator, program = sys.argv[1], sys.argv[2]
    prefix = os.environ.get("WINEPREFIX")
    if not prefix or not os.path.exists(os.path.join(prefix, ".oruapi-test-prefix")):
        print("pty_com_port.py: run under scripts/windows-test.sh", file=sys.stderr)
        return 125
    here = os.path.dirname(os.path.abspath(__file__))
    with tempfile.TemporaryDirectory() as work:
        preload = os.path.join(work, "modem_lines.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", preload,
                        os.path.join(here, "modem_lines.c"), "-ldl"], check=True)
        lines = os.path.join(work, "lines.bin")
        with open(lines, "wb") as f:
            f.write(bytes(32))
        received = os.path.join(work, "received.bin")
        open(received, "wb").close()

        master, slave = pty.openpty()
        slave_path = os.ttyname(slave)
        link = os.path.join(prefix, "dosdevices", "com%d" % PORT)
        if os.path.lexists(link):
            os.unlink(link)
        os.symlink(slave_path, link)
        stop = threading.Event()
        thread = threading.Thread(target=far_end, args=(master, received, stop), daemon=True)
        thread.start()
        env = dict(os.environ,
                   LD_PRELOAD=preload,
                   ORUAPI_MODEM_PTY=slave_path,
                   ORUAPI_MODEM_LINES=lines,
                   ORUAPI_TEST_COM=str(PORT),
                   ORUAPI_TEST_LINES=windows_path(lines),
                   ORUAPI_TEST_RECEIVED=windows_path(received))
        try:
            result = subprocess.run([emulator, program] + sys.argv[3:], env=env)
        finally:
            stop.set()
            os.unlink(link)
            os.close(slave)
            os.close(master)
        return result.returncode


if __name__ == "__main__":
    sys.exit(main())
