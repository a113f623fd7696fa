#!/usr/bin/env python3
"""The archive and sharing under faults, with the real program (offscreen), orvante-sim,
sids-test-server and a real SQLite archive; prints what was captured, archived, queued and
delivered, and frames the server accepted twice.

  archive_fault_runs.py BUILD_DIR {lock|restart|unrecorded}

lock:       another program holds the archive's write lock for 20 s during a live pass.
restart:    another program holds the archive's write lock from 5 s into a live pass until
            the program has ended; a second run follows.
unrecorded: frames wait in the outbox while the server is away; the server comes back while
            another program holds the archive's lock, which it keeps until the program
            has ended; a second run follows.
"""
import collections
import os
import socket
import sqlite3
import stat
import subprocess
import sys
import tempfile
import threading
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def captured(folder):
    count = 0
    for name in os.listdir(folder):
        if name.endswith("_orvante.kss"):
            data = open(os.path.join(folder, name), "rb").read()
            count += sum(1 for piece in data.split(b"\xc0") if piece[:1] == b"\x00")
    return count


def archive_counts(path):
    db = sqlite3.connect(path)
    receptions = db.execute("SELECT count(*) FROM receptions").fetchone()[0]
    waiting = db.execute("SELECT count(*) FROM outbox WHERE status = 0").fetchone()[0]
    db.close()
    return receptions, waiting


class Server:
    def __init__(self, build, port, log):
        self.log = open(log, "ab")
        self.process = subprocess.Popen(
            [os.path.join(build, "tools/sids-test-server"), "--port", str(port)],
            stdout=self.log, stderr=subprocess.DEVNULL)
        time.sleep(0.5)

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.log.close()


def server_lines(log):
    if not os.path.exists(log):
        return []
    # Everything but the request's number: the receive time alone is shared by frames of
    # one second.
    return [line.split(None, 1)[1] for line in open(log) if line[:1].isdigit()]


class Program:
    """sharing-live-demo, its lines timed as they come: the longest pause between two of its
    once-a-second lines is how long the window's thread stood still."""

    def __init__(self, build, folder, seconds):
        self.process = subprocess.Popen(
            [os.path.join(build, "tools/sharing-live-demo"), folder, str(seconds), "1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
            env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        self.times = []
        self.last_status = ""
        self.reader = threading.Thread(target=self.read)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            if line.startswith("t="):
                self.times.append(time.monotonic())
                self.last_status = line.strip()

    def wait(self):
        self.process.wait()
        self.reader.join()
        gaps = [b - a for a, b in zip(self.times, self.times[1:])]
        return max(gaps) if gaps else 0.0


def hold_lock(path, start, seconds, released):
    time.sleep(start)
    db = sqlite3.connect(path, isolation_level=None)
    db.execute("BEGIN IMMEDIATE")
    time.sleep(seconds)
    db.execute("COMMIT")
    db.close()
    released.set()


def write_conf(folder, kiss_port, sids_port):
    with open(os.path.join(folder, "conf.ini"), "w", newline="") as conf:
        conf.write(f"TCP_SERVER=127.0.0.1\r\nTCP_PORT={kiss_port}\r\nRECONNECT=NO\r\nSIDS=YES\r\n"
                   f"SIDS_URL=http://127.0.0.1:{sids_port}/api/telemetry/\r\nCALLSIGN=DL1ABC\r\n"
                   "LATITUDE=48.1\r\nLONGITUDE=11.5\r\nNORAD_ID=99999\r\n")


def report(title, folder, log, stall=None):
    archive = os.path.join(folder, "orvante_archive.sqlite")
    receptions, waiting = archive_counts(archive)
    stamps = server_lines(log)
    twice = sum(n - 1 for n in collections.Counter(stamps).values() if n > 1)
    print(f"{title}: captured {captured(folder)}, archived {receptions}, "
          f"queued {len(set(stamps)) + waiting} (delivered {len(set(stamps))}, waiting {waiting}), "
          f"server requests {len(stamps)}, accepted twice {twice}"
          + (f", longest stall of the window {stall:.1f} s" if stall is not None else ""))


def main():
    build, scenario = os.path.abspath(sys.argv[1]), sys.argv[2]
    folder = tempfile.mkdtemp(prefix="orvante_faults_")
    log = os.path.join(folder, "server.log")
    kiss_port, sids_port = free_port(), free_port()
    write_conf(folder, kiss_port, sids_port)
    archive = os.path.join(folder, "orvante_archive.sqlite")
    sqlite3.connect(archive).close()
    sim = [os.path.join(build, "tools/orvante-sim"), "--port", str(kiss_port)]

    if scenario == "lock":
        # Made by the program: run it once without frames.
        os.remove(archive)
        Program(build, folder, 2).wait()
        server = Server(build, sids_port, log)
        kiss = subprocess.Popen(sim + ["--rate", "2", "--count", "60"], stdout=subprocess.DEVNULL)
        time.sleep(0.5)
        released = threading.Event()
        threading.Thread(target=hold_lock, args=(archive, 5, 20, released)).start()
        stall = Program(build, folder, 45).wait()
        kiss.wait()
        server.stop()
        report("lock held 20 s", folder, log, stall)
    elif scenario == "restart":
        os.remove(archive)
        Program(build, folder, 2).wait()
        server = Server(build, sids_port, log)
        kiss = subprocess.Popen(sim + ["--rate", "2", "--count", "40"], stdout=subprocess.DEVNULL)
        time.sleep(0.5)
        db = sqlite3.connect(archive, isolation_level=None)
        program = Program(build, folder, 25)
        time.sleep(5)
        db.execute("BEGIN IMMEDIATE")
        program.wait()
        kiss.wait()
        db.execute("COMMIT")
        db.close()
        print("  status line:", program.last_status)
        report("run 1, archive locked from 5 s to the end", folder, log)
        program = Program(build, folder, 8)
        program.wait()
        print("  status line:", program.last_status)
        server.stop()
        report("run 2", folder, log)
    elif scenario == "unrecorded":
        os.remove(archive)
        Program(build, folder, 2).wait()
        kiss = subprocess.Popen(sim + ["--rate", "5", "--count", "30"], stdout=subprocess.DEVNULL)
        time.sleep(0.5)
        # The server is away: the frames wait in the outbox, retried 30 s after the first try.
        program = Program(build, folder, 50)
        time.sleep(12)
        kiss.wait()
        db = sqlite3.connect(archive, isolation_level=None)
        server = Server(build, sids_port, log)
        db.execute("BEGIN IMMEDIATE")
        program.wait()
        db.execute("COMMIT")
        db.close()
        report("run 1, deliveries unrecordable until the end", folder, log)
        Program(build, folder, 8).wait()
        server.stop()
        report("run 2", folder, log)
    print("  files kept in", folder)


main()
