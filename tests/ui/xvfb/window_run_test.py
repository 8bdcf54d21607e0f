#!/usr/bin/python3
"""The real program in a private X desktop, driven the way a person or a
screen reader would: its window and tray icon, the play page's QR code read
off the screen, the exit dialog reached and answered through AT-SPI, a toast,
a second start, the window without a compositor, and a damaged conversion
list reported in a notice answered through AT-SPI. Screenshots of each go
to --screenshots.

    window_run_test.py --program build/test/ZorvikVRClient --screenshots build/test/screenshots

The program binds the LAN service's fixed ports: run it through
tests/common/run-in-netns, as CTest does. Exit status 0 passed, 1 failed.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import Failure, wait_until  # noqa: E402
from checks import check, check_exit, check_soon, say  # noqa: E402
import checks  # noqa: E402

TITLE = "Zorvik助手"
CLIENT = (972, 630)
SHADOW = 16
WITH_SHADOW = (CLIENT[0] + 2 * SHADOW, CLIENT[1] + 2 * SHADOW)
# A name longer than the library takes (60 characters) is refused with a toast.
LONG_NAME = "a" * 61 + ".mp4"
TOAST = "文件名过长"
DIGEST = re.compile(r"^[0-9a-f]{32}$")

current = None  # the program's latest run, whose output a failure shows


def start_program(desk, args, home, extra=()):
    global current
    env = dict(desk.env)
    env["ZORVIK_REPORT_FIRST_PAINT"] = "1"
    current = desktop.ProgramRun(
        desk, [args.program, "--ip", "127.0.0.1", "--home", home, *extra], env=env)
    say(f"started pid {current.pid}: {' '.join(current.argv[1:])}")
    return current


def descriptor_files(home):
    root = os.path.join(home, "file_root")
    if not os.path.isdir(root):
        return {}
    return {name: os.stat(os.path.join(root, name)).st_mtime_ns
            for name in os.listdir(root) if DIGEST.match(name)}


def make_clip(folder):
    clip = os.path.join(folder, "clip.mp4")
    done = subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=duration=2:size=320x240:rate=25", "-pix_fmt", "yuv420p", clip],
                          capture_output=True, timeout=60)
    if done.returncode != 0:
        raise Failure(f"ffmpeg could not make the test clip: {done.stderr.decode(errors='replace')}")
    return clip


def list_controls(app):
    found = desktop.buttons(app)
    say("buttons on the accessibility bus: " +
        ", ".join(f"{desktop.role_name(b)} {b.name!r}" for b in found))
    return found


def main_frame(app):
    """The main window's accessible, apart from dialogs and toasts."""
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name == TITLE:
            return child
    raise Failure(f"no window named {TITLE!r} on the accessibility bus")


def find_button(node, name, timeout=10):
    pyatspi = desktop.atspi()
    roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON)
    return wait_until(lambda: desktop.find_named(node, name, roles), timeout,
                      f"a button named {name!r} on the accessibility bus", interval=0.2)


def open_exit_dialog(desk, program, app):
    """Presses the main window's "关闭" and returns the dialog's accessible
    once it is there with its three buttons and its X window is shown."""
    desktop.press(find_button(main_frame(app), "关闭"))
    say("pressed 关闭")
    pyatspi = desktop.atspi()

    def dialog():
        for child in desktop.descendants(app):
            if child.name == "退出提示" and child.getRole() in (
                    pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
                return child
        return None

    node = wait_until(dialog, 10, "a window named 退出提示 on the accessibility bus", 0.2)
    say(f"exit dialog: {desktop.role_name(node)} {node.name!r}")
    wait_until(lambda: any(desk.window_name(w) == "退出提示"
                           for w in desk.windows_of(program.pid)), 10,
               "the X window titled 退出提示 to be shown")
    names = [b.name for b in desktop.buttons(node)]
    say(f"its buttons: {names}")
    for name in ("后台运行", "完全退出", "关闭"):
        check(name in names, f"the exit dialog has a button {name!r}")
    return node


def dialog_button(node, name):
    found = desktop.find_named(node, name)
    if found is None:
        raise Failure(f"the dialog {node.name!r} has no control named {name!r}")
    return found


def show_qr_code(desk, program, app, window, shots):
    """Opens the header's QR code over the main window, reads the screen with
    zbarimg and closes the code with Esc."""
    desktop.press(find_button(main_frame(app), "二维码"))
    say("pressed 二维码")
    dialog = wait_until(lambda: next((w for w in desk.windows_of(program.pid)
                                      if desk.window_name(w) == "扫码播放"), None), 10,
                        "the X window titled 扫码播放 to be shown")
    desk.wait_still(dialog)
    (x, y, w, h), (dx, dy, dw, dh) = desk.geometry(window), desk.geometry(dialog)
    off = (abs(2 * dx + dw - 2 * x - w) // 2, abs(2 * dy + dh - 2 * y - h) // 2)
    check(max(off) <= 1, f"the QR code is centred over the main window (off by {off})")
    shot = desk.screenshot(os.path.join(shots, "qr-code.png"))
    say("screenshot " + shot)
    done = subprocess.run(["zbarimg", "--nodbus", "--quiet", "--raw", shot],
                          capture_output=True, timeout=30)
    read = done.stdout.decode(errors="replace").strip()
    check(read == "http://127.0.0.1:11717/play/",
          f"the screen's QR code reads as the play page's address (read {read!r})")
    for argv in (["windowfocus", "--sync", str(dialog.id)], ["key", "Escape"]):
        subprocess.run(["xdotool", *argv], env=desk.env, check=True, timeout=10)
    check_soon(lambda: not desk.is_viewable(dialog), 5, "Esc to close the QR code",
               "Esc closes the QR code")

    # Again, closed by its own button as a screen reader presses it.
    desktop.press(find_button(main_frame(app), "二维码"))
    pyatspi = desktop.atspi()
    node = wait_until(lambda: next((c for c in desktop.descendants(app) if c.name == "扫码播放" and
                                    c.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME,
                                                    pyatspi.ROLE_WINDOW)), None),
                      10, "a window named 扫码播放 on the accessibility bus", 0.2)
    check(node.description == "http://127.0.0.1:11717/play/",
          f"the QR code's window describes itself by its address ({node.description!r})")
    desktop.press(dialog_button(node, "关闭"))
    check_soon(lambda: not any(desk.window_name(w) == "扫码播放"
                               for w in desk.windows_of(program.pid)), 5,
               "its 关闭 to close the QR code", "关闭, pressed through AT-SPI, closes the QR code")


def run_with_compositor(desk, args, home, clip, shots):
    say("== run 1: compositor and tray")
    long_named = os.path.join(os.path.dirname(clip), LONG_NAME)
    shutil.copyfile(clip, long_named)
    program = start_program(desk, args, home, ["--add", clip, "--add", long_named])
    window = program.window_titled(TITLE)
    geometry = desk.geometry(window)
    say(f"window {hex(window.id)} at {geometry}")
    check(geometry[2:] == WITH_SHADOW,
          f"with a compositor the window is {WITH_SHADOW[0]}x{WITH_SHADOW[1]} "
          f"(seen {geometry[2]}x{geometry[3]})")
    paint = re.search(r"first paint (\d+)", program.text())
    if paint:
        say(f"first paint {(int(paint.group(1)) - program.exec_ns) / 1e6:.0f} ms after exec")

    check_soon(lambda: desk.tray_items(program.pid), 10, "the program's icon embedded in the tray",
               lambda items: f"the tray holds {len(items)} item(s) of the program")

    # The refused file makes the library say so in a toast: a small window of
    # its own, readable on the accessibility bus.
    def toast():
        for w in desk.windows_of(program.pid):
            if w.id != window.id and desk.window_name(w) != "退出提示":
                return w
        return None
    try:
        note = wait_until(toast, 15, f"a toast window for {LONG_NAME}")
        say(f"toast window {hex(note.id)} at {desk.geometry(note)}")
        # It fades in, holds a moment and fades out: the picture while it holds.
        if not desk.wait_still(note):
            say("the toast never held still; its screenshot is taken mid-fade")
        say("screenshot " + desk.screenshot(os.path.join(shots, "toast.png")))
        app = desktop.find_application("ZorvikVRClient", program.pid)
        check(desktop.find_named(app, TOAST) is not None,
              f"the toast reads {TOAST!r} on the accessibility bus")
        wait_until(lambda: not desk.is_viewable(note), 10, "the toast to fade out and hide")
    except Failure as failure:
        shown = [(desk.window_name(w), desk.geometry(w)) for w in desk.windows_of(program.pid)]
        check(False, f"{failure} (windows shown: {shown})")

    # The clip reaches the library and its descriptor file.
    try:
        wait_until(lambda: descriptor_files(home), 30, f"a descriptor file of {clip} in file_root")
    except Failure as failure:
        check(False, str(failure))
    say("screenshot " + desk.screenshot(os.path.join(shots, "window-compositor.png")))

    app = desktop.find_application("ZorvikVRClient", program.pid)
    list_controls(app)
    for name in ("最小化", "关闭"):
        check(desktop.find_named(main_frame(app), name) is not None,
              f"the main window has a control named {name!r}")

    # A second start leaves at once; the first runs on.
    second = desktop.ProgramRun(desk, [args.program, "--ip", "127.0.0.1", "--home", home],
                                env=desk.env, name="second")
    status = second.wait_exit(5)
    if status is None:
        second.stop(signal.SIGKILL)
    check(status == 0 and not desk.windows_of(second.pid),
          f"a second start exits 0 at once, without a window (status {status} within 5 s)")
    check(program.running(), "the first copy still runs after the second start")

    show_qr_code(desk, program, app, window, shots)

    dialog = open_exit_dialog(desk, program, app)
    say("screenshot " + desk.screenshot(os.path.join(shots, "exit-dialog.png")))

    before = descriptor_files(home)
    check(bool(before), "there is a descriptor file to be rewritten at exit")
    time.sleep(0.01)  # mtimes after this are surely newer
    desktop.press(dialog_button(dialog, "完全退出"))
    say("pressed 完全退出")
    status = program.wait_exit(10)
    if status is None:
        program.stop(signal.SIGKILL)
        check(False, "the program exits within 10 s of 完全退出")
        return
    check_exit(program, status, "完全退出")
    after = descriptor_files(home)
    stale = [name for name, mtime in before.items() if after.get(name, 0) <= mtime]
    check(not stale, f"the shutdown rewrote every descriptor file (not rewritten: {stale})")


def outside_points(geometry):
    """Points 3 px outside the window's edges, on the screen."""
    x, y, w, h = geometry
    points = [(x - 3, y + h // 2), (x + w + 2, y + h // 2), (x + w // 2, y - 3),
              (x + w // 2, y + h + 2)]
    return [(px, py) for px, py in points
            if 0 <= px < desktop.SCREEN_WIDTH and 0 <= py < desktop.SCREEN_HEIGHT - 30]


def edge_points(geometry):
    """For each edge of the window, points on its outermost pixel row or column."""
    x, y, w, h = geometry
    steps = [i / 8 for i in range(1, 8)]
    return {
        "left": [(x, y + int(h * s)) for s in steps],
        "right": [(x + w - 1, y + int(h * s)) for s in steps],
        "top": [(x + int(w * s), y) for s in steps],
        "bottom": [(x + int(w * s), y + h - 1) for s in steps],
    }


def run_without_compositor(desk, args, home, shots):
    say("== run 2: no compositor")
    desk.stop_compositor()
    background = desk.pixel(2, 2)
    say(f"root background {background}")
    program = start_program(desk, args, home)
    window = program.window_titled(TITLE)
    geometry = desk.geometry(window)
    say(f"window {hex(window.id)} at {geometry}")
    check(geometry[2:] == CLIENT,
          f"without a compositor the window is {CLIENT[0]}x{CLIENT[1]} "
          f"(seen {geometry[2]}x{geometry[3]})")
    time.sleep(0.5)  # the first frame is drawn by now; the screenshot below shows what is read
    say("screenshot " + desk.screenshot(os.path.join(shots, "window-no-compositor.png")))
    for point in outside_points(geometry):
        seen = desk.pixel(*point)
        check(seen == background and seen != (0, 0, 0),
              f"the pixel at {point} just outside the window is the root's {background} "
              f"(seen {seen})")
    for edge, points in edge_points(geometry).items():
        colours = [desk.pixel(*p) for p in points]
        check(any(c != (0, 0, 0) for c in colours),
              f"the window's {edge} edge is not a black border (seen {colours[:3]}...)")

    # Hiding to the tray keeps the program running with its tray icon.
    app = desktop.find_application("ZorvikVRClient", program.pid)
    dialog = open_exit_dialog(desk, program, app)
    desktop.press(dialog_button(dialog, "后台运行"))
    say("pressed 后台运行")
    check_soon(lambda: not desk.is_viewable(window), 10, "the window to hide",
               "后台运行 hides the window")
    check(program.running(), "the program runs on in the tray")
    check(bool(desk.tray_items(program.pid)), "its tray icon stays")

    status = program.stop(signal.SIGTERM)
    check_exit(program, status, "SIGTERM")


def run_with_damaged_list(desk, args, work, shots):
    """A conversion list cut short: the window tells the user where it was
    kept, in a notice answered through AT-SPI, and the file is not lost."""
    say("== run 3: a damaged conversion list, compositor again")
    desk.start_compositor()
    home = os.path.join(work, "damaged-home")
    os.makedirs(home)
    cut = '<ConvertList><Item0 VideoName="a'
    with open(os.path.join(home, "ConvertList.xml"), "w") as f:
        f.write(cut)
    program = start_program(desk, args, home)
    program.window_titled(TITLE)
    notice = wait_until(lambda: next((w for w in desk.windows_of(program.pid)
                                      if desk.window_name(w) == "提示"), None), 10,
                        "the X window titled 提示 to be shown")
    desk.wait_still(notice)
    say("screenshot " + desk.screenshot(os.path.join(shots, "damaged-list-notice.png")))
    app = desktop.find_application("ZorvikVRClient", program.pid)
    pyatspi = desktop.atspi()
    node = wait_until(lambda: next((c for c in desktop.descendants(app) if c.name == "提示" and
                                    c.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME,
                                                    pyatspi.ROLE_WINDOW)), None),
                      10, "a window named 提示 on the accessibility bus", 0.2)
    description = node.description or ""
    check("ConvertList.xml.damaged-" in description,
          f"the notice names the kept copy (its description: {description!r})")
    names = [b.name for b in desktop.buttons(node)]
    check(names and set(names) <= {"确定", "关闭"} and "确定" in names,
          f"the notice's buttons have names ({names})")
    desktop.press(dialog_button(node, "确定"))
    say("pressed 确定")
    check_soon(lambda: not desk.is_viewable(notice), 10, "确定 to close the notice",
               "确定 closes the notice")
    kept = [n for n in os.listdir(home) if n.startswith("ConvertList.xml.damaged-")]
    check(len(kept) == 1 and open(os.path.join(home, kept[0])).read() == cut,
          f"the damaged list is kept as it was ({kept})")
    status = program.stop(signal.SIGTERM)
    check_exit(program, status, "SIGTERM")


def run(desk, args, work, shots):
    home = os.path.join(work, "home")
    os.makedirs(home)
    clip = make_clip(work)
    run_with_compositor(desk, args, home, clip, shots)
    run_without_compositor(desk, args, home, shots)
    run_with_damaged_list(desk, args, work, shots)


def main():
    tools = ("Xvfb", "xcompmgr", "trayer", "import", "dbus-daemon", "dbus-send", "ffmpeg")
    return checks.run_on_desktop(__doc__, tools, "zorvik-window-run-", run, lambda: current)


if __name__ == "__main__":
    sys.exit(main())
