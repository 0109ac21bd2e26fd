#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# hangup_trials.py BINARY [TRIALS] - closes the terminal while beamcorr waits
# at each of its three prompts, TRIALS times per prompt (default 200), and
# counts the exit statuses. As under an interactive shell, a session leader
# holds the pseudo-terminal as its controlling terminal and runs the program
# in the foreground; closing the terminal hangs it up, so the program's read
# of the name ends (end of file or EIO), and sends SIGHUP to the session
# leader, which passes it on to the program. Whichever the program sees
# first, the run must end as window-CLOSE, status 2, with that report. Exits
# 1 when any trial ends otherwise.
import collections
import os
import pty
import random
import select
import shutil
import signal
import sys
import tempfile
import time

PROMPTS = [b"input file name (*.fos)", b"input incidnt beam file", b"output file name"]
NAMES = [b"in.fos\n", b"beam.dat\n"]
REPORT = b"beamcorr: error (200): program aborting due to window-CLOSE event"


def asleep(pid):
    try:
        with open(f"/proc/{pid}/stat", "rb") as f:
            stat = f.read()
    except OSError:
        return False
    return stat[stat.rfind(b")") + 2 : stat.rfind(b")") + 3] == b"S"


def program_of(leader):
    try:
        with open(f"/proc/{leader}/task/{leader}/children") as f:
            children = f.read().split()
    except OSError:
        return None
    return int(children[0]) if children else None


def trial(binary, folder, prompt, mode):
    err_path = os.path.join(folder, "err.txt")
    status_path = os.path.join(folder, "status.txt")
    if os.path.exists(status_path):
        os.unlink(status_path)
    leader, master = pty.fork()
    if leader == 0:
        # The session leader: a shell that runs the program and passes SIGHUP on.
        signal.signal(signal.SIGHUP, signal.SIG_IGN)
        program = os.fork()
        if program == 0:
            signal.signal(signal.SIGHUP, signal.SIG_DFL)
            os.chdir(folder)
            fd = os.open(err_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            os.dup2(fd, 2)
            os.execv(binary, [binary])
        def pass_on(*_):
            try:
                os.kill(program, signal.SIGHUP)
            except ProcessLookupError:
                pass

        signal.signal(signal.SIGHUP, pass_on)
        _, raw = os.waitpid(program, 0)
        with open(status_path, "w") as f:
            f.write(str(os.waitstatus_to_exitcode(raw)))
        os._exit(0)
    pid = None
    seen = b""
    deadline = time.monotonic() + 20
    answered = 0
    while time.monotonic() < deadline:
        if PROMPTS[prompt] in seen and answered == prompt:
            break
        ready, _, _ = select.select([master], [], [], 0.5)
        if ready:
            try:
                seen += os.read(master, 4096)
            except OSError:
                break
        if pid is None:
            pid = program_of(leader)
        if answered < prompt and PROMPTS[answered] in seen:
            os.write(master, NAMES[answered])
            answered += 1
    # Three ways the hang-up meets the program, in turn: the terminal closes
    # (1) as soon as the prompt is shown, (2) once the program sleeps in its
    # read of the name (the read fails with EIO, or SIGHUP comes first), and
    # (3) while the program is stopped, so that its read starts again after
    # the hang-up and meets end of file, as a program that is slow to reach
    # its read on a busy machine does; SIGHUP is then pending as well.
    if mode >= 1:
        while time.monotonic() < deadline and not (pid and asleep(pid)):
            time.sleep(0.001)
    if mode == 2 and pid:
        os.kill(pid, signal.SIGSTOP)
    time.sleep(random.random() * 0.001)
    os.close(master)
    if mode == 2 and pid:
        time.sleep(0.01)
        os.kill(pid, signal.SIGCONT)
    os.waitpid(leader, 0)
    with open(status_path) as f:
        status = int(f.read())
    with open(err_path, "rb") as f:
        report = f.read().split(b"\n", 1)[0]
    return status, report


def main():
    binary = os.path.abspath(sys.argv[1])
    trials = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    folder = tempfile.mkdtemp(prefix="beamcorr-hangup-")
    wrong = 0
    try:
        with open(os.path.join(folder, "in.fos"), "w") as f:
            f.write("NREF\n0\n")
        open(os.path.join(folder, "beam.dat"), "w").close()
        for prompt in range(3):
            counts = collections.Counter()
            for number in range(trials):
                status, report = trial(binary, folder, prompt, number % 3)
                counts[status] += 1
                if status != 2 or report != REPORT:
                    wrong += 1
                    print(f"prompt {prompt + 1}: status {status}, {report.decode(errors='replace')}")
            shown = ", ".join(f"status {s}: {n}" for s, n in sorted(counts.items()))
            print(f"prompt {prompt + 1} ({PROMPTS[prompt].decode()}): {trials} trials, {shown}")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{wrong} wrong of {3 * trials}")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
