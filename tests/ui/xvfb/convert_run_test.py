#!/usr/bin/python3
"""The real program's conversion page and settings page in a private X
desktop, as a person or a screen reader meets them: four clips added from
the command line, all ticked and sent to conversion; on the conversion page
the rows with their status texts, a running task's percentage growing, a
waiting task pinned to the top of the waiting ones, another cancelled, a
finished one cleared away (its output file stays); then the quality choice
of the settings page written to config.ini at once, both ways; and a
SIGTERM that leaves no transcoder child behind. Rows and buttons are found
and pressed through AT-SPI; screenshots go to --screenshots.

    convert_run_test.py --program build/test/ZorvikVRClient \\
        --screenshots build/test/screenshots

Run it through tests/common/run-in-netns, as CTest does: the program binds
the LAN service's fixed ports. Exit status 0 passed, 1 failed.
"""

import configparser
import os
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
# Long enough that one conversion takes a few seconds here (about 0.15 s of
# transcoding a second of clip on this machine's two cores), so that one
# still converts when the run gets to its end.
CLIP_SECONDS = 60
CLIPS = ("clip_a.mp4", "clip_b.mp4", "clip_c.mp4", "clip_d.mp4")
# A tile's description once the library has read the file (TileAccessible).
READY = "就绪"
# A row's description (RowAccessible).
WAITING, DONE, CONVERTING_PREFIX = "任务等待", "转码完成", "已转码："
QUALITY_1080, QUALITY_2K = "1080P画质 (1K及以下手机)", "  2K画质     (2K及以上手机)"

current = None  # the program's run, whose output a failure shows


def shot(desk, shots, name):
    say("screenshot " + desk.screenshot(os.path.join(shots, name)))


def ffmpeg(*argv):
    done = subprocess.run(["ffmpeg", "-v", "error", "-y", *argv], capture_output=True, timeout=120)
    if done.returncode != 0:
        raise Failure(f"ffmpeg {' '.join(argv)}: {done.stderr.decode(errors='replace')}")


def make_clips(work):
    """A 640 x 360 test picture without sound, and copies of its streams
    under the other names (each with a title of its own, so no two files
    are alike)."""
    paths = [os.path.join(work, name) for name in CLIPS]
    ffmpeg("-f", "lavfi", "-i", f"testsrc=duration={CLIP_SECONDS}:size=640x360:rate=25",
           "-pix_fmt", "yuv420p", "-preset", "ultrafast", paths[0])
    for path in paths[1:]:
        ffmpeg("-i", paths[0], "-c", "copy", "-metadata", f"title={os.path.basename(path)}", path)
    return paths


def config_ratio(home):
    """[VideoSetting] VideoConvert-Ratio of <home>/config.ini, as text."""
    ini = configparser.ConfigParser(interpolation=None, strict=False)
    try:
        with open(os.path.join(home, "config.ini"), encoding="utf-8", errors="replace") as f:
            ini.read_string(f.read())
        return ini.get("VideoSetting", "VideoConvert-Ratio", fallback=None)
    except (OSError, configparser.Error):
        return None


def children_of(pid):
    """(pid, command name) of the processes whose parent is `pid`."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                head, tail = f.read().rsplit(")", 1)
        except OSError:
            continue
        if int(tail.split()[1]) == pid:
            found.append((int(entry), head.split("(", 1)[1]))
    return found


def alive(pid):
    """True while `pid` runs (a zombie waiting to be reaped does not)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


# --- AT-SPI ------------------------------------------------------------------

def main_frame(app):
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name == TITLE:
            return child
    raise Failure(f"no window named {TITLE!r} on the accessibility bus")


def extents(node):
    pyatspi = desktop.atspi()
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def showing(node):
    pyatspi = desktop.atspi()
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


def checked(node):
    pyatspi = desktop.atspi()
    return node.getState().contains(pyatspi.STATE_CHECKED)


def fresh(node):
    """The node with its cached name, description and states dropped: a
    percentage changes without an accessibility event."""
    try:
        node.clear_cache()
    except Exception:
        pass
    return node


def in_left_menu(node):
    while node is not None:
        if node.name == "菜单":
            return True
        node = node.parent
    return False


def control(app, caption, left_menu=False, shown=True):
    """A button (any checkable kind too) by its caption, in the left menu or
    on the main panel (both have a 转码)."""
    for node in desktop.buttons(main_frame(app)):
        if node.name == caption and in_left_menu(node) == left_menu and \
                (not shown or showing(node)):
            return node
    return None


def activate(desk, node):
    """Presses a button through its accessible action: Press for a push
    button, Toggle for a checkable one (the left menu's pages, 全选, the
    settings' choices), which must run its command as a click does."""
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Toggle" not in names:
        desktop.press(node)
        return
    if not action.doAction(names.index("Toggle")):
        raise Failure(f"{node.name!r}: its Toggle action failed (actions {names})")


def press_control(desk, app, caption, left_menu=False):
    node = wait_until(lambda: control(app, caption, left_menu), 5,
                      f"a shown control {caption!r}" + (" in the left menu" if left_menu else ""))
    activate(desk, node)
    say(f"pressed {caption}" + (" (left menu)" if left_menu else ""))
    return node


def tiles(app):
    """The library's tiles: name -> (state text, ticked)."""
    pyatspi = desktop.atspi()
    found = {}
    for node in desktop.descendants(main_frame(app)):
        try:
            if node.getRole() == pyatspi.ROLE_CHECK_BOX and node.name in CLIPS:
                found[node.name] = (node.description, checked(node))
        except Exception:  # gone meanwhile
            continue
    return found


def conversion_list(app):
    return desktop.find_named(main_frame(app), "转码列表")


def rows(app):
    """The conversion page's rows as placed, top to bottom: (name, status
    text, node). The bus lists them in the order they were made."""
    pyatspi = desktop.atspi()
    found = []
    listing = conversion_list(app)
    if listing is None:
        return []
    for i in range(listing.childCount):
        node = listing.getChildAtIndex(i)
        try:
            if node is None or node.getRole() != pyatspi.ROLE_LIST_ITEM or not showing(node):
                continue
            fresh(node)
            found.append((extents(node)[1], (node.name, node.description, node)))
        except Exception:  # removed meanwhile
            continue
    return [row for _, row in sorted(found, key=lambda f: f[0])]


def row_texts(app):
    return [(name, status) for name, status, _ in rows(app)]


def row_named(app, name):
    for row in rows(app):
        if row[0] == name:
            return row
    return None


def row_button(row_node, caption):
    for node in desktop.buttons(row_node):
        if node.name == caption:
            return node
    return None


def percent(status):
    if not status.startswith(CONVERTING_PREFIX):
        return None
    try:
        return int(status[len(CONVERTING_PREFIX):].rstrip(" %"))
    except ValueError:
        return None


def xdotool(desk, *argv):
    subprocess.run(["xdotool", *map(str, argv)], env=desk.env, check=True, timeout=10)


# --- the steps ---------------------------------------------------------------

def start_program(desk, args, home, clips):
    global current
    argv = [args.program, "--ip", "127.0.0.1", "--home", home]
    for clip in clips:
        argv += ["--add", clip]
    current = desktop.ProgramRun(desk, argv, env=desk.env)
    say(f"started pid {current.pid}: {' '.join(current.argv[1:])}")
    window = current.window_titled(TITLE)
    say(f"window {hex(window.id)} at {desk.geometry(window)}")
    app = desktop.find_application("ZorvikVRClient", current.pid)
    desk.wait_still(window)
    return app


def send_to_conversion(desk, app):
    def ready():
        current.expect_running("while the clips were read")
        found = tiles(app)
        return len(found) == len(CLIPS) and all(s == READY for s, _ in found.values())
    wait_until(ready, 30, f"{len(CLIPS)} tiles in state {READY!r}", interval=0.2)
    press_control(desk, app, "全选")
    check_soon(lambda: all(t for _, t in tiles(app).values()), 5, "every tile to be ticked",
               "全选 ticked every tile", detail=lambda: tiles(app))
    press_control(desk, app, "转码")


def watch_progress(app):
    """Reads the converting row's status for a while: its percentage grows."""
    def converting():
        for name, status, node in rows(app):
            if percent(status) is not None:
                return name, node
        return None
    name, node = wait_until(converting, 15, "a row saying '已转码：N %'", interval=0.1)
    seen = []
    deadline = time.monotonic() + 8
    while time.monotonic() < deadline:
        value = percent(fresh(node).description or "")
        if value is None:
            break  # finished meanwhile
        if not seen or seen[-1] != value:
            seen.append(value)
        if len(seen) >= 3:
            break
        time.sleep(0.05)
    say(f"{name}: percentages seen {seen}")
    check(len(seen) >= 2 and seen == sorted(seen) and seen[-1] <= 100,
          f"the converting row's '已转码：N %' grows ({name}: {seen})")


def pin(desk, app):
    """Pins the second waiting task, shown from the third row on, and checks
    it stands first among the waiting ones."""
    order = row_texts(app)
    waiting = [i for i, (_, s) in enumerate(order) if s == WAITING]
    if not check(len(waiting) >= 2 and waiting[1] >= 2,
                 f"a second waiting task stands at the third row or later ({order})"):
        return
    name = order[waiting[1]][0]
    node = row_named(app, name)[2]
    check(row_button(node, "置顶") is None or not showing(row_button(node, "置顶")),
          f"{name}'s 置顶 is hidden while the mouse is elsewhere")
    # The pin shows while the mouse is over the row.
    x, y, w, h = extents(node)
    xdotool(desk, "mousemove", x + w // 2, y + h // 2)
    xdotool(desk, "mousemove", x + w // 2 + 3, y + h // 2)
    try:
        button = wait_until(lambda: (lambda b: b if b is not None and showing(b) else None)(
            row_button(row_named(app, name)[2], "置顶")), 5, f"{name}'s 置顶 to show on hover")
    except Failure as failure:
        check(False, str(failure))
        return
    check(True, f"{name}'s 置顶 shows while the mouse is over its row")
    desktop.press(button)
    say(f"pressed {name}'s 置顶")
    # The mouse leaves the list, so no other row shows its pin, for the
    # window's top edge: with no window manager the keys go where the
    # pointer is.
    x, y, w, _ = extents(main_frame(app))
    xdotool(desk, "mousemove", x + w // 2, y + 4)

    def moved():
        now = row_texts(app)
        first = [n for n, s in now if s == WAITING][:1]
        return now if first == [name] else None
    try:
        now = wait_until(moved, 5, f"{name} to stand first among the waiting tasks")
        check(True, f"置顶 moved {name} to the top of the waiting tasks ({order} -> {now})")
        head = [n for n, s in now if s != WAITING and s != DONE]
        check(now.index((name, WAITING)) == len(head),
              f"{name}'s row is right below the converting one ({now})")
    except Failure as failure:
        check(False, f"{failure} ({row_texts(app)})")


def cancel(app):
    """Cancels the last waiting task: its row goes, the others stay."""
    order = row_texts(app)
    waiting = [n for n, s in order if s == WAITING]
    if not check(waiting, f"a waiting task to cancel ({order})"):
        return None
    name = waiting[-1]
    button = row_button(row_named(app, name)[2], "取消")
    if not check(button is not None and showing(button), f"{name}'s row shows 取消"):
        return None
    desktop.press(button)
    say(f"pressed {name}'s 取消")
    try:
        wait_until(lambda: row_named(app, name) is None, 5, f"{name}'s row to go")
        now = row_texts(app)
        check(sorted(n for n, _ in now) == sorted(n for n, _ in order if n != name),
              f"取消 removed {name}'s row and no other ({order} -> {now})")
    except Failure as failure:
        check(False, str(failure))
    return name


def clear_finished(desk, app, home):
    try:
        wait_until(lambda: any(s == DONE for _, s in row_texts(app)), 30,
                   f"a row saying {DONE!r}", interval=0.2)
    except Failure as failure:
        check(False, f"{failure} ({row_texts(app)})")
        return
    order = row_texts(app)
    done = [n for n, s in order if s == DONE]
    say(f"rows with one finished: {order}")
    node = row_named(app, done[0])[2]
    check(row_button(node, "删除") is not None, f"the finished row {done[0]} offers 删除")
    outputs = [os.path.join(home, "appData", "converted", n) for n in done]
    check(all(os.path.getsize(p) > 0 for p in outputs if os.path.exists(p))
          and all(map(os.path.exists, outputs)), f"the converted files are there: {outputs}")
    press_control(desk, app, "清空已完成")
    try:
        wait_until(lambda: not any(s == DONE for _, s in row_texts(app)), 5,
                   "the finished rows to go")
        now = row_texts(app)
        check({n for n, _ in now} == {n for n, _ in order} - set(done),
              f"清空已完成 removed the finished rows only ({order} -> {now})")
    except Failure as failure:
        check(False, f"{failure} ({row_texts(app)})")
    check(all(map(os.path.exists, outputs)), f"the converted files stay: {outputs}")


def settings(desk, app, home, shots):
    press_control(desk, app, "设置", left_menu=True)
    wait_until(lambda: control(app, "检测更新"), 5, "the settings page's 检测更新")
    check(conversion_list(app) is None or not showing(conversion_list(app)),
          "the conversion list is hidden on the settings page")
    for caption in ("检测更新", QUALITY_1080, QUALITY_2K, "有任务时电脑不自动休眠(推荐开启)"):
        node = control(app, caption)
        check(node is not None, f"the settings page shows {caption.strip()!r}"
              + (f" ({desktop.role_name(node)}{', checked' if checked(node) else ''})"
                 if node else ""))
    check(config_ratio(home) == "1", f"a first run's config.ini says VideoConvert-Ratio=1 "
          f"({config_ratio(home)!r})")
    check(checked(control(app, QUALITY_1080)) and not checked(control(app, QUALITY_2K)),
          "1080P is the choice shown")
    time.sleep(0.2)  # its first frame
    shot(desk, shots, "settings-page.png")
    for caption, value in ((QUALITY_2K, "2"), (QUALITY_1080, "1")):
        activate(desk, control(app, caption))
        say(f"pressed {caption.strip()}")
        check_soon(lambda: config_ratio(home) == value, 5,
                   f"config.ini to say VideoConvert-Ratio={value}",
                   f"{caption.strip()} wrote VideoConvert-Ratio={value} to config.ini",
                   detail=lambda: f"it says {config_ratio(home)!r}")
        other = QUALITY_1080 if caption == QUALITY_2K else QUALITY_2K
        check(checked(control(app, caption)) and not checked(control(app, other)),
              f"{caption.strip()} is checked, the other quality not")


def stop(desk, app):
    """Back on the conversion page, SIGTERM while a task converts: status 0
    and its transcoder gone."""
    press_control(desk, app, "转码", left_menu=True)
    try:
        wait_until(lambda: rows(app), 5, "the conversion page's rows again")
    except Failure as failure:
        check(False, str(failure))
    converting = [n for n, s in row_texts(app) if percent(s) is not None]
    kids = children_of(current.pid)
    say(f"converting {converting}; the program's children: {kids}")
    if converting:
        check(any(name == "ffmpeg" for _, name in kids),
              f"a transcoder runs as the program's child while {converting} converts ({kids})")
    else:  # a machine far quicker than this one: the end is checked all the same
        say("note: every task has ended; SIGTERM meets no transcoder")
    begun = time.monotonic()
    status = current.stop(signal.SIGTERM, timeout=15)
    say(f"the program ended {time.monotonic() - begun:.2f} s after SIGTERM")
    check_exit(current, status, "SIGTERM")
    left = [(pid, name) for pid, name in kids if alive(pid)]
    check(not left, f"no child of the program runs after it ended ({left})")


def run(desk, args, work, shots):
    begun = time.monotonic()
    clips = make_clips(work)
    say(f"made {len(clips)} clips of {CLIP_SECONDS} s in {time.monotonic() - begun:.1f} s")
    home = os.path.join(work, "home")
    os.makedirs(home)

    app = start_program(desk, args, home, clips)
    send_to_conversion(desk, app)
    press_control(desk, app, "转码", left_menu=True)
    try:
        listing = wait_until(lambda: (lambda n: n if n is not None and showing(n) else None)(
            conversion_list(app)), 5, "the conversion list to show")
        say(f"conversion list at {extents(listing)}")
    except Failure as failure:
        check(False, str(failure))
        return
    try:
        wait_until(lambda: len(rows(app)) == len(CLIPS), 10, f"{len(CLIPS)} rows")
    except Failure:
        pass
    order = row_texts(app)
    say(f"rows: {order}")
    check(sorted(n for n, _ in order) == sorted(CLIPS), f"a row for every clip ({order})")
    check(sum(percent(s) is not None for _, s in order) <= 1
          and all(s == WAITING or percent(s) is not None for _, s in order[1:]),
          f"one task converts at most, the others wait ({order})")
    for caption in ("修改", "清空已完成", "打开文件夹"):
        check(control(app, caption) is not None, f"the conversion page shows {caption!r}")

    watch_progress(app)
    pin(desk, app)
    cancel(app)
    shot(desk, shots, "convert-page.png")
    clear_finished(desk, app, home)
    say(f"rows: {row_texts(app)}")
    settings(desk, app, home, shots)
    stop(desk, app)


def main():
    tools = ("Xvfb", "xcompmgr", "import", "dbus-daemon", "dbus-send", "ffmpeg", "xdotool")
    return checks.run_on_desktop(__doc__, tools, "zorvik-convert-run-", run, lambda: current)


if __name__ == "__main__":
    sys.exit(main())
