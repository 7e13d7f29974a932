"""The world's programs as child processes. Each writes what it prints into
its own log file, ends with the launcher (PDEATHSIG) and, as every test-world
program does, by its own lifetime. A program can be paused (SIGSTOP, as a
camera whose power blinks) and resumed (SIGCONT); a paused one is resumed
before it is asked to end, and by a watchdog of its own when the launcher
dies meanwhile or the pause outlasts its bound."""
import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_PDEATHSIG = 1
POLL_S = 0.05
PAUSE_LIMIT_S = 300  # a pause ends by itself after this at the latest

# The paused program's watchdog: SIGCONT once the launcher (its parent) is
# gone or the pause's bound is over, so that a paused program still ends
# (the SIGTERM its own PDEATHSIG sent is pending) and never stays stopped.
# The launcher ends it when it resumes or kills the program itself.
_WATCHDOG = """
import os, signal, sys, time
launcher, pid, end = int(sys.argv[1]), int(sys.argv[2]), time.monotonic() + float(sys.argv[3])
while os.getppid() == launcher and time.monotonic() < end:
    time.sleep(0.2)
try:
    os.kill(pid, signal.SIGCONT)
except OSError:
    pass
"""

_libc = ctypes.CDLL(None, use_errno=True)


def _ends_with(parent):
    def setup():
        _libc.prctl(PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)
        if os.getppid() != parent:  # the launcher ended before prctl took effect
            os._exit(1)
    return setup


class Program:
    """One program of the world; started again as often as asked, always
    with the same arguments but the lifetime, appending to the same log."""

    def __init__(self, name, argv, log_path, env=None):
        self.name = name
        self.argv = list(argv)
        self.log_path = log_path
        self.env = env
        self.proc = None
        self.started_at = 0.0
        self._offset = 0  # where this run's output begins in the log
        self.paused_at = None  # monotonic time of the pause, None when not paused
        self._watchdog = None

    def start(self, extra_args=()):
        self.resume()  # what an earlier run left of a pause
        with open(self.log_path, "ab") as log:
            log.write(("--- %s: %s\n" % (time.strftime("%H:%M:%S"),
                                        " ".join(self.argv + list(extra_args)))).encode())
            log.flush()
            self._offset = log.tell()
            self.proc = subprocess.Popen(self.argv + list(extra_args), stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=subprocess.STDOUT, env=self.env,
                                         preexec_fn=_ends_with(os.getpid()), close_fds=True)
        self.started_at = time.monotonic()

    @property
    def pid(self):
        return self.proc.pid if self.proc is not None else 0

    def running(self):
        return self.proc is not None and self.proc.poll() is None

    def exit_status(self):
        return None if self.proc is None else self.proc.poll()

    def output(self):
        """What this run printed so far."""
        try:
            with open(self.log_path, "rb") as f:
                f.seek(self._offset)
                return f.read().decode("utf-8", "replace")
        except OSError:
            return ""

    def wait_for(self, prefix, deadline):
        """The first line of this run that starts with `prefix`, waiting until
        the monotonic `deadline`; None when the time is up or the program
        ended without it."""
        while True:
            alive = self.running()
            for line in self.output().splitlines():
                if line.startswith(prefix):
                    return line
            if not alive or time.monotonic() >= deadline:
                return None
            time.sleep(POLL_S)

    def paused(self):
        return self.paused_at is not None and self.running()

    def pause(self):
        """SIGSTOP: the program does nothing until resume() (at the latest
        PAUSE_LIMIT_S later). False when it does not run or is paused."""
        if not self.running() or self.paused():
            return False
        self._watchdog = subprocess.Popen(
            [sys.executable, "-c", _WATCHDOG, str(os.getpid()), str(self.pid), str(PAUSE_LIMIT_S)],
            stdin=subprocess.DEVNULL, close_fds=True)
        self.proc.send_signal(signal.SIGSTOP)
        self.paused_at = time.monotonic()
        return True

    def resume(self):
        """SIGCONT after a pause. False when it was not paused."""
        if self.paused_at is None:
            return False
        self.paused_at = None
        if self._watchdog is not None:
            self._watchdog.kill()
            self._watchdog.wait(timeout=10)
            self._watchdog = None
        if self.running():
            self.proc.send_signal(signal.SIGCONT)
        return True

    def pause_over(self):
        """A pause that has lasted its bound."""
        return self.paused() and time.monotonic() - self.paused_at >= PAUSE_LIMIT_S

    def kill(self):
        """SIGKILL, as a power cut would end it (paused or not)."""
        if self.running():
            self.proc.kill()
        if self.proc is not None:
            self.proc.wait(timeout=10)
        self.resume()

    def terminate(self):
        """SIGTERM (after a SIGCONT when paused: a stopped program would
        never act on it)."""
        self.resume()
        if self.running():
            self.proc.terminate()

    def stop(self, grace_s=8.0):
        """SIGTERM; SIGKILL when it has not ended after grace_s. Its exit
        status, or None when it was never started."""
        if self.proc is None:
            return None
        if self.proc.poll() is None:
            self.terminate()
            try:
                self.proc.wait(timeout=grace_s)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout=10)
        return self.proc.returncode
