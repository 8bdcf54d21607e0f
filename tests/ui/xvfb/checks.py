"""What the run tests share: timed log lines, checks that note a failure and
let the run go on, and the frame of a run (arguments, the tools it needs, the
private desktop, the program's last output when something failed, and the
summary that makes the exit status)."""

import argparse
import os
import shutil
import signal
import sys
import tempfile
import time
import traceback

import desktop
from desktop import Failure

started = time.monotonic()
failures = []


def say(text):
    print(f"[{time.monotonic() - started:6.2f}s] {text}", flush=True)


def check(ok, text):
    """A check whose failure is reported but lets the run go on."""
    if ok:
        say(f"ok: {text}")
    else:
        say(f"FAILED: {text}")
        failures.append(text)
    return ok


def check_soon(predicate, timeout, waiting_for, passed, detail=None):
    """Waits up to `timeout` s for `predicate` to give a true value (as
    desktop.wait_until) and checks that it came. `passed` is the check's text,
    or a function of the value that makes it; on a timeout the check fails
    with the wait's message and, with `detail`, what detail() says then.
    Returns the value, or None."""
    try:
        value = desktop.wait_until(predicate, timeout, waiting_for)
    except Failure as failure:
        check(False, f"{failure} ({detail()})" if detail else str(failure))
        return None
    check(True, passed(value) if callable(passed) else passed)
    return value


def check_exit(program, status, how):
    """Checks the program ended with status 0 `how`; when not, shows what it
    printed last (a sanitizer's report, a crash)."""
    ok = check(status == 0, f"{how} ends the program with status 0 (status {status})")
    if not ok:
        say(f"its last output (pid {program.pid}):\n{program.tail(200)}")
    return ok


def run_on_desktop(doc, tools, prefix, body, last_run, options=()):
    """Parses --program, --screenshots and `options` (more required options),
    checks `tools` are there, and runs body(desk, args, work, shots) on a
    private desktop with compositor, tray and accessibility bus. `last_run`
    gives the program's latest desktop.ProgramRun (or None): it is ended at
    the end, and its output shown when a check failed. Returns the exit
    status: 0 when every check passed."""
    parser = argparse.ArgumentParser(description=doc.split("\n\n")[0])
    for option in ("--program", *options, "--screenshots"):
        parser.add_argument(option, required=True)
    args = parser.parse_args()
    for tool in tools:
        if shutil.which(tool) is None:
            print(f"{tool} is missing: run scripts/install-deps", file=sys.stderr)
            return 1
    shots = os.path.abspath(args.screenshots)
    os.makedirs(shots, exist_ok=True)
    work = tempfile.mkdtemp(prefix=prefix)
    desk = desktop.Desktop(compositor=True, tray=True, accessibility=True, log=say)
    try:
        desk.start()
        say(f"desktop {desk.display_name} up")
        body(desk, args, work, shots)
    except Failure as failure:
        failures.append(str(failure))
        say(f"FAILED: {failure}")
    except Exception as error:  # pyatspi and Xlib errors: report, do not hang
        failures.append(repr(error))
        say(f"FAILED with an error: {error!r}")
        traceback.print_exc()
    finally:
        program = last_run()
        if program is not None:
            if failures:
                say(f"the program's last output (pid {program.pid}):\n{program.tail()}")
            program.stop(signal.SIGTERM)
        desk.stop()
        shutil.rmtree(work, ignore_errors=True)
    say(f"screenshots in {shots}")
    if failures:
        print(f"\n{len(failures)} check(s) failed:", *failures, sep="\n  ", flush=True)
        return 1
    say("all checks passed")
    return 0
