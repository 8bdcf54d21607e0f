#!/usr/bin/python3
"""Window figures of the program in a private X desktop (Xvfb, xcompmgr,
trayer): start-up to the first painted window, idle cost with the window
hidden in the tray, and peak memory with the window shown.

    window_bench.py --program build/bench-window/ZorvikVRClient [--runs 10] [--idle 30]

Run through tests/common/run-in-netns (run-window-bench does): the program
binds the LAN service's fixed ports.
"""

import argparse
import os
import re
import shutil
import signal
import statistics
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(here, "..", "..", "tests", "ui", "xvfb"))
import desktop  # noqa: E402
from desktop import Failure, wait_until  # noqa: E402

TITLE = "Zorvik助手"
TICK = os.sysconf("SC_CLK_TCK")


class Bench:
    def __init__(self, desk, program, work):
        self.desk = desk
        self.program = program
        self.work = work
        self.homes = 0

    def fresh_home(self, config=None):
        self.homes += 1
        home = os.path.join(self.work, f"home{self.homes}")
        os.makedirs(home)
        if config:
            with open(os.path.join(home, "config.ini"), "w", newline="\r\n") as f:
                f.write(config)
        return home

    def start(self, home, accessibility=False):
        env = dict(self.desk.env)
        env["ZORVIK_REPORT_FIRST_PAINT"] = "1"
        if not accessibility:
            # As on most desktops: Qt's bridge stays off while no assistive
            # technology asks for it.
            env.pop("QT_ACCESSIBILITY", None)
            env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
        return desktop.ProgramRun(self.desk, [self.program, "--ip", "127.0.0.1", "--home", home],
                                  env=env)

    def first_paint_ms(self, run):
        found = run.wait_for(r"first paint (\d+)", 30, "the first paint line")
        return (int(found.group(1)) - run.exec_ns) / 1e6

    def stop(self, run):
        status = run.stop(signal.SIGTERM)
        if status != 0:
            raise Failure(f"the program ended with status {status}:\n{run.tail()}")


def median_line(name, values):
    return (f"{name:<34} median {statistics.median(values):7.1f} ms   "
            f"min {min(values):7.1f}   max {max(values):7.1f}   ({len(values)} runs)")


def startup(bench, runs):
    first, second = [], []
    for _ in range(runs):
        home = bench.fresh_home()
        for figures in (first, second):
            run = bench.start(home)
            figures.append(bench.first_paint_ms(run))
            bench.stop(run)
    print(median_line("start-up, fresh data home", first))
    print(median_line("start-up, same data home again", second))


def task_switches(pid):
    """{tid: (name, voluntary + nonvoluntary context switches)}"""
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/status") as f:
                status = f.read()
            with open(f"/proc/{pid}/task/{tid}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        switches = sum(int(v) for v in re.findall(r"^(?:non)?voluntary_ctxt_switches:\s*(\d+)",
                                                  status, re.M))
        found[tid] = (name, switches)
    return found


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK  # utime + stime


def measure_idle(pid, seconds):
    cpu0, tasks0, t0 = cpu_seconds(pid), task_switches(pid), time.monotonic()
    time.sleep(seconds)
    cpu1, tasks1, t1 = cpu_seconds(pid), task_switches(pid), time.monotonic()
    elapsed = t1 - t0
    per_thread = []
    for tid, (name, switches) in tasks1.items():
        before = tasks0.get(tid, (name, 0))[1]
        per_thread.append((name, tid, (switches - before) / elapsed))
    per_thread.sort(key=lambda t: -t[2])
    return cpu1 - cpu0, sum(t[2] for t in per_thread), per_thread, elapsed


def print_idle(label, pid, cpu, wakeups, per_thread, elapsed):
    print(f"idle, {label}: CPU {cpu:.2f} s over {elapsed:.0f} s "
          f"({100 * cpu / elapsed:.2f} %), wake-ups {wakeups:.1f}/s, {len(per_thread)} threads")
    busy = [f"{'main thread' if tid == str(pid) else f'{name}[{tid}]'} {rate:.1f}/s"
            for name, tid, rate in per_thread if rate >= 0.05]
    print("    by thread: " + (", ".join(busy) if busy else "none above 0.05/s"))


HIDE_CONFIG = "[NormalSetting]\nExitWndType=2\n"


def idle_hidden(bench, seconds):
    """The window hidden by the program itself: ExitWndType=2 and its close
    button pressed through AT-SPI (Qt's accessibility bridge then stays on)."""
    home = bench.fresh_home(HIDE_CONFIG)
    run = bench.start(home, accessibility=True)
    window = run.window_titled(TITLE)
    app = desktop.find_application("ZorvikVRClient", run.pid)
    close = wait_until(lambda: desktop.find_named(app, "关闭"), 10, "the button 关闭")
    desktop.press(close)
    wait_until(lambda: not bench.desk.is_viewable(window), 10, "the window to hide into the tray")
    if any(bench.desk.window_name(w) == "退出提示" for w in bench.desk.windows_of(run.pid)):
        raise Failure("the exit dialog came up although ExitWndType=2")
    time.sleep(2)  # let start-up work (thumbnail workers, first announcements) settle
    run.expect_running("after hiding into the tray")
    print_idle("window hidden in the tray", run.pid, *measure_idle(run.pid, seconds))
    bench.stop(run)


def idle_shown(bench, seconds):
    """For comparison: the window shown, no input."""
    run = bench.start(bench.fresh_home())
    run.window_titled(TITLE)
    time.sleep(2)
    print_idle("window shown", run.pid, *measure_idle(run.pid, seconds))
    bench.stop(run)


def peak_memory(bench):
    run = bench.start(bench.fresh_home())
    bench.first_paint_ms(run)
    time.sleep(5)
    with open(f"/proc/{run.pid}/status") as f:
        status = f.read()
    hwm = int(re.search(r"^VmHWM:\s*(\d+) kB", status, re.M).group(1))
    rss = int(re.search(r"^VmRSS:\s*(\d+) kB", status, re.M).group(1))
    verdict = "within" if hwm < 80 * 1024 else "ABOVE"
    print(f"peak RSS, window shown 5 s: VmHWM {hwm / 1024:.1f} MB (VmRSS {rss / 1024:.1f} MB), "
          f"{verdict} the 80 MB target")
    bench.stop(run)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--idle", type=float, default=30)
    args = parser.parse_args()
    program = os.path.abspath(args.program)
    work = tempfile.mkdtemp(prefix="zorvik-window-bench-")
    desk = desktop.Desktop(compositor=True, tray=True, accessibility=True)
    try:
        desk.start()
        print(f"program {program}, desktop {desk.display_name} with xcompmgr and trayer")
        bench = Bench(desk, program, work)
        startup(bench, args.runs)
        peak_memory(bench)
        idle_hidden(bench, args.idle)
        idle_shown(bench, min(args.idle, 10))
        return 0
    except Failure as failure:
        print(f"window bench failed: {failure}", file=sys.stderr)
        return 1
    finally:
        desk.stop()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
