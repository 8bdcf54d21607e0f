#!/usr/bin/python3
"""The program installed as a user installs it: `cmake --install` into a
temporary prefix; the installed files, desktop entry and metainfo checked;
the installed program started headless with a temporary HOME (it finds its
skin, keeps its data under the XDG data home and writes nothing in the
prefix) while later copies hand it their files; then its window under Xvfb,
with a screenshot, receiving a video as a file manager opens one.

    install_test.py --build build/test --screenshots build/test/screenshots

The program binds the LAN service's fixed ports: run it through
tests/common/run-in-netns, as CTest does. Exit status 0 passed, 1 failed.
"""

import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(SOURCE, "tests", "ui", "xvfb"))
import desktop  # noqa: E402
from desktop import Failure, wait_until  # noqa: E402

APP_ID = "com.zorvik.ZorvikVRClient"
TITLE = "Zorvik助手"
# A name longer than the library takes (60 characters) is refused.
LONG_NAME = "a" * 61 + ".mp4"
ICON_SIZES = ("16x16", "24x24", "32x32", "48x48", "64x64", "128x128", "256x256")

started = time.monotonic()
failures = []


def say(text):
    print(f"[{time.monotonic() - started:6.2f}s] {text}", flush=True)


def check(ok, text):
    """A check whose failure is reported but lets the run go on."""
    say(("ok: " if ok else "FAILED: ") + text)
    if not ok:
        failures.append(text)
    return ok


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=120, **kwargs)


def tree(folder):
    """Every file under `folder` with its size and modification time."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            found[os.path.relpath(path, folder)] = (info.st_size, info.st_mtime_ns)
    return found


def make_clip(path):
    done = run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                "testsrc=duration=1:size=160x120:rate=10", "-pix_fmt", "yuv420p", path])
    if done.returncode != 0:
        raise Failure(f"ffmpeg could not make {path}: {done.stderr}")


def install(build, prefix):
    done = run(["cmake", "--install", build, "--prefix", prefix])
    if done.returncode != 0:
        raise Failure(f"cmake --install failed:\n{done.stdout}{done.stderr}")
    share = os.path.join(prefix, "share")
    expected = [
        "bin/ZorvikVRClient",
        "share/ZorvikVRClient/SkinRes/Comm/Icon.png",
        f"share/applications/{APP_ID}.desktop",
        f"share/metainfo/{APP_ID}.metainfo.xml",
        "share/man/man1/ZorvikVRClient.1.gz",
        "share/icons/hicolor/scalable/apps/ZorvikVRClient.svg",
    ] + [f"share/icons/hicolor/{size}/apps/ZorvikVRClient.png" for size in ICON_SIZES]
    for name in expected:
        check(os.path.isfile(os.path.join(prefix, name)), f"installed {name}")
    check(os.listdir(os.path.join(prefix, "bin")) == ["ZorvikVRClient"],
          "bin/ holds the executable alone")

    entry = os.path.join(share, "applications", f"{APP_ID}.desktop")
    done = run(["desktop-file-validate", entry])
    check(done.returncode == 0 and not done.stdout.strip(),
          f"desktop-file-validate is clean: {done.stdout}{done.stderr}".strip())
    text = open(entry, encoding="utf-8").read()
    for line in ("Exec=ZorvikVRClient %F", "Icon=ZorvikVRClient", "Categories=AudioVideo;Video;",
                 "Name[zh_CN]=Zorvik助手"):
        check(line in text.splitlines(), f"the desktop entry has {line}")
    check(re.search(r"^MimeType=.*video/mp4;", text, re.M) is not None,
          "the desktop entry names the video types")
    done = run(["appstreamcli", "validate", "--no-net",
                os.path.join(share, "metainfo", f"{APP_ID}.metainfo.xml")])
    check(done.returncode == 0, f"appstreamcli validate passes: {done.stdout}{done.stderr}".strip())


class Headless:
    """The installed program without windows, its output read as it comes."""

    def __init__(self, program, env, cwd):
        self.proc = subprocess.Popen([program, "--headless", "--ip", "127.0.0.1"], env=env,
                                     cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.STDOUT)
        os.set_blocking(self.proc.stdout.fileno(), False)
        self.output = b""

    def text(self):
        chunk = self.proc.stdout.read()
        if chunk:
            self.output += chunk
        return self.output.decode("utf-8", "replace")

    def wait_for(self, pattern, timeout=20):
        regex = re.compile(pattern, re.M)

        def look():
            found = regex.search(self.text())
            if not found and self.proc.poll() is not None:
                raise Failure(f"the program exited ({self.proc.returncode}) before printing "
                              f"{pattern!r}:\n{self.text()[-3000:]}")
            return found
        return wait_until(look, timeout, f"{pattern!r} in the installed program's output")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
            return None


def headless_runs(prefix, work):
    program = os.path.join(prefix, "bin", "ZorvikVRClient")
    resources = os.path.join(prefix, "share", "ZorvikVRClient")
    clips = os.path.join(work, "clips")
    os.makedirs(clips)
    for name in ("one.mp4", "two.mp4", "three.mp4", LONG_NAME):
        make_clip(os.path.join(clips, name))
    installed = tree(prefix)
    clips_before = sorted(os.listdir(clips))

    cases = [
        ("XDG_DATA_HOME unset", "home-a", None, "home-a/.local/share/ZorvikVRClient"),
        ("XDG_DATA_HOME set", "home-b", "xdg-b", "xdg-b/ZorvikVRClient"),
    ]
    for what, home, xdg, data_home in cases:
        say(f"headless, {what}")
        home = os.path.join(work, home)
        data_home = os.path.join(work, data_home)
        runtime = os.path.join(work, "run-" + os.path.basename(home))
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("ZORVIK_HOME", "XDG_DATA_HOME", "DISPLAY", "WAYLAND_DISPLAY")}
        env.update({"HOME": home, "XDG_RUNTIME_DIR": runtime, "XDG_CONFIG_HOME":
                    os.path.join(home, ".config"), "LANG": "C.UTF-8"})
        if xdg:
            env["XDG_DATA_HOME"] = os.path.join(work, xdg)
        first = Headless(program, env, clips)
        try:
            first.wait_for(re.escape(f"program files {resources} (skin found), "
                                     f"data home {data_home}") + "$")
            first.wait_for(r"开启服务成功 127\.0\.0\.1")
            hand_overs(program, env, clips, first)
        finally:
            status = first.stop()
        check(status == 0, f"the first copy ended with 0 on SIGTERM (got {status})")
        check(os.path.isfile(os.path.join(data_home, "config.ini")),
              f"config.ini is in the XDG data home {data_home}")
        check(os.path.isdir(os.path.join(data_home, "file_root", "image")),
              "file_root is in the XDG data home")
        check(not os.path.exists(os.path.join(runtime, "ZorvikVRClient.exe.sock")),
              "the hand-over socket went with the copy")
    changed = sorted(set(tree(prefix).items()) ^ set(installed.items()))
    check(not changed, f"nothing was written in the installation prefix: {changed}")
    check(sorted(os.listdir(clips)) == clips_before,
          "nothing was written in the working folder")


def hand_overs(program, env, clips, first):
    """Later copies hand their files over, from the clips folder with
    relative names, and leave at once without a word."""
    path = lambda name: os.path.join(clips, name)  # noqa: E731
    cases = [
        ("one file", ["one.mp4"], 1, [f"published [0-9a-f]{{32}} {re.escape(path('one.mp4'))} "]),
        ("several files", ["two.mp4", "--add", "three.mp4"], 2,
         [f"published [0-9a-f]{{32}} {re.escape(path(n))} " for n in ("two.mp4", "three.mp4")]),
        ("a file the add rules refuse", [LONG_NAME], 1, [f"refused {re.escape(path(LONG_NAME))}: "]),
        ("no files", [], 0, []),
    ]
    for what, args, count, expected in cases:
        mark = len(first.text())
        second = run([program, "--ip", "127.0.0.1", *args], env=env, cwd=clips)
        check(second.returncode == 0 and not second.stdout and not second.stderr,
              f"{what}: the second copy exited 0 without a word "
              f"(status {second.returncode}, output {second.stdout!r} {second.stderr!r})")
        try:
            first.wait_for(f"^handed over: {count} file\\(s\\)$")
            for pattern in expected:
                first.wait_for("^" + pattern)
            check(True, f"{what}: the running copy took it")
        except Failure as failure:
            check(False, f"{what}: {failure}")
        say("first copy: " + first.text()[mark:].strip().replace("\n", " | "))


def window_run(prefix, work, shots):
    """The installed program's window, started without --home as the menu
    starts it, and a video opened with it while it runs."""
    program = os.path.join(prefix, "bin", "ZorvikVRClient")
    clip = os.path.join(work, "clips", "one.mp4")
    desk = desktop.Desktop(compositor=False, tray=False, accessibility=False, log=say)
    try:
        desk.start()
        run_ = desktop.ProgramRun(desk, [program, "--ip", "127.0.0.1"], env=desk.env)
        window = run_.window_titled(TITLE, 60)
        desk.wait_still(window)
        x, y, width, height = desk.geometry(window)
        check((width, height) == (972, 630), f"the window is 972x630 (got {width}x{height})")
        # The logo in the left menu's top corner is a picture of the skin.
        def orange_pixels():
            pixels = desk.area(x + 10, y + 5, 80, 40)
            return sum(1 for i in range(0, len(pixels), 4)
                       if pixels[i + 2] > 200 and 100 < pixels[i + 1] < 180 and pixels[i] < 100)
        try:
            wait_until(lambda: orange_pixels() > 50, 15, "the skin's logo in the window")
            check(True, f"the skin's logo is drawn ({orange_pixels()} orange pixels)")
        except Failure as failure:
            check(False, str(failure))

        data_home = os.path.join(desk.home, ".local", "share", "ZorvikVRClient")
        second = run([program, "--ip", "127.0.0.1", clip], env=desk.env)
        check(second.returncode == 0, "a video opened while the window runs: the second copy "
                                      f"exited {second.returncode}")
        root = os.path.join(data_home, "file_root")
        try:
            wait_until(lambda: any(re.fullmatch(r"[0-9a-f]{32}", n) for n in os.listdir(root)),
                       30, "the opened video's descriptor in the data home's file_root")
            check(True, "the running window took the opened video")
            image = os.path.join(root, "image")
            wait_until(lambda: any(n.endswith(".jpg") for n in os.listdir(image)), 30,
                       "the opened video's thumbnail")
            desk.wait_still(window)
        except Failure as failure:
            check(False, str(failure))
        # The window with the video in it: the picture the metainfo shows
        # (kept in the repository as data/screenshots/main-window.png).
        shot = desk.screenshot(os.path.join(shots, "installed-desktop.png"))
        window_shot = os.path.join(shots, "installed-window.png")
        done = run(["convert", shot, "-crop", f"{width}x{height}+{x}+{y}", "+repage", "-strip",
                    window_shot])
        check(done.returncode == 0, f"the window's picture is cut out: {done.stderr}".strip())
        say("screenshot " + window_shot)
        status = run_.stop()
        check(status == 0, f"the window's copy ended with 0 on SIGTERM (got {status})")
    finally:
        desk.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--screenshots", required=True)
    args = parser.parse_args()
    for tool in ("cmake", "desktop-file-validate", "appstreamcli", "ffmpeg", "Xvfb", "import"):
        if shutil.which(tool) is None:
            print(f"{tool} is missing: run scripts/install-deps", file=sys.stderr)
            return 1
    work = tempfile.mkdtemp(prefix="zorvik-install-")
    prefix = os.path.join(work, "prefix")
    try:
        install(os.path.abspath(args.build), prefix)
        headless_runs(prefix, work)
        window_run(prefix, work, os.path.abspath(args.screenshots))
    except Failure as failure:
        failures.append(str(failure))
        say(f"FAILED: {failure}")
    finally:
        shutil.rmtree(work, ignore_errors=True)
    if failures:
        print(f"\n{len(failures)} check(s) failed:", *failures, sep="\n  ", flush=True)
        return 1
    say("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
