#!/usr/bin/python3
"""The real program's library in a private X desktop, end to end as a person
or a screen reader meets it: two clips dragged from another window onto the
grid through a real XDND drag, their tiles and thumbnails, one converted,
the other deleted, and the address list with two more network interfaces.
Tiles, buttons and the address box are found and pressed through AT-SPI;
screenshots of each step go to --screenshots.

    library_run_test.py --program build/test/ZorvikVRClient \\
        --drag-source build/test/xdnd_source --screenshots build/test/screenshots

Run it through tests/common/run-in-netns, as CTest does: the program binds
the LAN service's fixed ports, and the address list needs interfaces that
only the namespace made for the test may get. Exit status 0 passed, 1 failed.
"""

import glob
import os
import queue
import re
import signal
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import desktop  # noqa: E402
from desktop import Failure, wait_until  # noqa: E402
from checks import check, check_exit, check_soon, say  # noqa: E402
import checks  # noqa: E402

TITLE = "Zorvik助手"
DIGEST = re.compile(r"^[0-9a-f]{32}$")
# Two more interfaces for the address list: (name, address/prefix).
INTERFACES = (("zv0", "10.200.0.1/24"), ("zv1", "10.200.1.1/24"))
PICKED = "10.200.0.1"
# What a tile's description says (TileAccessible).
READY, WAITING, CONVERTING, CONVERTED = "就绪", "等待转码", "转码中", "已转码"

current = None  # the program's run, whose output a failure shows


def shot(desk, shots, name):
    say("screenshot " + desk.screenshot(os.path.join(shots, name)))


# --- files -------------------------------------------------------------------

def make_clip(path, source, seconds):
    done = subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                           f"{source}=duration={seconds}:size=320x240:rate=25",
                           "-pix_fmt", "yuv420p", path], capture_output=True, timeout=60)
    if done.returncode != 0:
        raise Failure(f"ffmpeg could not make {path}: {done.stderr.decode(errors='replace')}")
    return path


def descriptors(home):
    """The descriptor files in file_root: digest -> their bytes."""
    root = os.path.join(home, "file_root")
    found = {}
    for name in os.listdir(root) if os.path.isdir(root) else ():
        if DIGEST.match(name):
            try:
                with open(os.path.join(root, name), "rb") as f:
                    found[name] = f.read()
            except OSError:  # removed meanwhile
                pass
    return found


def descriptor_of(home, path):
    """The digest whose descriptor points at `path` (an ASCII path), or None."""
    needle = path.encode()
    for digest, data in descriptors(home).items():
        if needle in data:
            return digest
    return None


def program_log(home):
    text = ""
    for name in sorted(glob.glob(os.path.join(home, "PLog", "*.log"))):
        with open(name, "rb") as f:
            text += f.read().decode("gbk", "replace")
    return text


# --- network interfaces of the test's own namespace -------------------------

def in_own_namespace():
    """True only in the network namespace run-in-netns made for this test."""
    mine = os.readlink("/proc/self/ns/net")
    if os.environ.get("ZORVIK_OWN_NETNS") != mine:
        return False
    try:
        return os.readlink("/proc/1/ns/net") != mine
    except OSError:  # pid 1's is not ours to read: then it is not ours either
        return True


def add_interfaces():
    """Adds INTERFACES, up, with their addresses: dummy links where the kernel
    has them, else one end of a veth pair (both ends stay in here). Returns a
    reason when it cannot."""
    if not in_own_namespace():
        return "not in a network namespace made for this test"

    def ip(*argv):
        return subprocess.run(["ip", *argv], capture_output=True, text=True, timeout=10)

    for name, address in INTERFACES:
        made = ip("link", "add", name, "type", "dummy")
        if made.returncode != 0:
            made = ip("link", "add", name, "type", "veth", "peer", "name", name + "p")
            if made.returncode != 0:
                return f"ip link add {name}: {made.stderr.strip()}"
            ip("link", "set", name + "p", "up")
        for step in (("addr", "add", address, "dev", name), ("link", "set", name, "up")):
            done = ip(*step)
            if done.returncode != 0:
                return f"ip {' '.join(step)}: {done.stderr.strip()}"
    say("interfaces: " + " ".join(ip("-4", "-o", "addr").stdout.split()))
    return None


# --- AT-SPI ------------------------------------------------------------------

def main_frame(app):
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name == TITLE:
            return child
    raise Failure(f"no window named {TITLE!r} on the accessibility bus")


STATES = ("加载中", READY, WAITING, CONVERTING, CONVERTED, "转码已中断", "文件丢失")


def tiles(app):
    """The grid's tiles as placed, row by row: (name, state text, ticked,
    node). The bus lists them in the order they were made, not as placed."""
    pyatspi = desktop.atspi()
    found = []
    for node in desktop.descendants(main_frame(app)):
        try:
            if node.getRole() == pyatspi.ROLE_CHECK_BOX and node.description in STATES:
                x, y, _, _ = extents(node)
                found.append(((y, x), (node.name, node.description,
                                       node.getState().contains(pyatspi.STATE_CHECKED), node)))
        except Exception:  # gone meanwhile
            continue
    return [tile for _, tile in sorted(found, key=lambda f: f[0])]


def tile_named(app, name, state=None):
    for tile in tiles(app):
        if tile[0] == name and (state is None or tile[1] == state):
            return tile
    return None


def log_tiles(app, what):
    say(f"tiles {what}: " + (", ".join(f"{n!r} {s}{' ticked' if c else ''}"
                                      for n, s, c, _ in tiles(app)) or "none"))


def in_left_menu(node):
    while node is not None:
        if node.name == "菜单":
            return True
        node = node.parent
    return False


def panel_button(app, caption):
    """A button of the main panel by its caption (the left menu has a 转码 too)."""
    pyatspi = desktop.atspi()
    roles = (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_CHECK_BOX)
    for node in desktop.descendants(main_frame(app)):
        if node.name == caption and node.getRole() in roles and not in_left_menu(node):
            return node
    return None


def extents(node):
    pyatspi = desktop.atspi()
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (e.x, e.y, e.width, e.height)


def centre(node):
    x, y, w, h = extents(node)
    return (x + w // 2, y + h // 2)


def xdotool(desk, *argv):
    subprocess.run(["xdotool", *map(str, argv)], env=desk.env, check=True, timeout=10)


def click(desk, point):
    xdotool(desk, "mousemove", point[0], point[1])
    time.sleep(0.05)
    xdotool(desk, "click", 1)


def showing(node):
    pyatspi = desktop.atspi()
    try:
        return node.getState().contains(pyatspi.STATE_SHOWING)
    except Exception:
        return False


# --- the steps ---------------------------------------------------------------

def start_program(desk, args, home):
    global current
    current = desktop.ProgramRun(desk, [args.program, "--ip", "127.0.0.1", "--home", home],
                                 env=desk.env)
    say(f"started pid {current.pid}: {' '.join(current.argv[1:])}")
    window = current.window_titled(TITLE)
    say(f"window {hex(window.id)} at {desk.geometry(window)}")
    app = desktop.find_application("ZorvikVRClient", current.pid)
    desk.wait_still(window)
    return window, app


def describe(button):
    try:
        text = f"{desktop.role_name(button)} {button.name!r}"
        if in_left_menu(button):
            text += " (left menu)"
        return text if button.name else text + f" at {extents(button)}"
    except Exception:  # its window closed meanwhile (a balloon times out)
        return "(gone)"


def list_controls(app):
    """Logs every button of every window of the program, then checks the
    main panel's and the left menu's by their captions."""
    for i in range(app.childCount):
        window = app.getChildAtIndex(i)
        try:
            found = [b for b in desktop.buttons(window) if b.description not in STATES]
            say(f"buttons of {desktop.role_name(window)} {window.name!r}: "
                + ", ".join(describe(b) for b in found))
        except Exception:  # closed meanwhile
            continue
    for caption in ("添加", "转码", "删除", "全选"):
        node = panel_button(app, caption)
        check(node is not None, f"the main panel has a control captioned {caption!r}"
              + (f" ({desktop.role_name(node)}, {'shown' if showing(node) else 'hidden'})"
                 if node else ""))
    menu = desktop.find_named(main_frame(app), "菜单")
    names = [n.name for n in desktop.descendants(menu)] if menu else []
    for caption in ("飞屏", "转码", "设置"):
        check(caption in names, f"the left menu has {caption!r} (seen {names})")


def drag_and_drop(desk, args, app, clips):
    """Drags `clips` from our drag source onto the grid's middle through XDND,
    moving the pointer with xdotool as a hand would. Returns the source's
    process: the program reads the dropped data from it after the drop, so
    it is ended only once the tiles are there."""
    target = grid_point(app)
    source = desk.spawn("xdnd_source", [args.drag_source, "--at", "8,8", *clips],
                        stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    lines = queue.Queue()
    threading.Thread(target=lambda: [lines.put(raw.decode(errors="replace").strip())
                                     for raw in source.stdout], daemon=True).start()

    def line(prefix, what):
        """The source's next line starting with `prefix` (Qt may warn between)."""
        deadline = time.monotonic() + 15
        while True:
            try:
                text = lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure(f"timed out after 15 s waiting for {what}") from None
            if text.startswith(prefix):
                return text
            say(f"drag source: {text}")

    try:
        ready = line("ready", "the drag source to show")
        x, y, w, h = map(int, ready.split()[1:5])
        say(f"drag source window at {(x, y, w, h)}, dropping on {target}")
        start = (x + w // 2, y + h // 2)
        xdotool(desk, "mousemove", *start)
        time.sleep(0.2)
        xdotool(desk, "mousedown", 1)
        time.sleep(0.2)
        # Several steps: the source needs motion to start the drag, the
        # target an XdndEnter and XdndPosition before the drop.
        steps = 12
        for i in range(1, steps + 1):
            xdotool(desk, "mousemove", start[0] + (target[0] - start[0]) * i // steps,
                    start[1] + (target[1] - start[1]) * i // steps)
            time.sleep(0.05)
        time.sleep(0.3)
        xdotool(desk, "mouseup", 1)
        dropped = line("dropped", "the drag to end")
        check(dropped == "dropped 1", f"the grid took the drop as a copy ({dropped!r})")
    except Exception:
        desk.end(source)
        raise
    return source


def grid_point(app):
    """A point in the middle of the grid: the empty grid's 添加 button is the
    lower of the two so captioned, and the grid's middle is just below it."""
    adds = [b for b in desktop.buttons(main_frame(app))
            if b.name == "添加" and showing(b) and not in_left_menu(b)]
    if len(adds) < 2:
        raise Failure(f"the empty grid shows no 添加 button of its own ({len(adds)} shown)")
    x, y, w, h = max((extents(b) for b in adds), key=lambda e: e[1])
    return (x + w // 2, y + h + 40)


def picture_area(desk, tile_node):
    """The tile's picture (128 x 72 at 8, 8) on the screen, as RGB bytes."""
    x, y, _, _ = extents(tile_node)
    raw = desk.area(x + 8, y + 8, 128, 72)
    return b"".join(bytes((raw[i + 2], raw[i + 1], raw[i])) for i in range(0, len(raw), 4))


def check_thumbnail(desk, home, app, clip):
    """Waits (the thumbnail may come after the tile is ready) until the
    tile's picture area shows the thumbnail file of file_root/image."""
    name = os.path.basename(clip)
    digest = descriptor_of(home, clip)
    thumb = os.path.join(home, "file_root", "image", f"{digest}.jpg")
    seen = {}

    def compare():
        node = tile_named(app, name)[3]
        shown = picture_area(desk, node)
        seen["colours"] = len({shown[i:i + 3] for i in range(0, len(shown), 3)})
        if not digest or not os.path.exists(thumb):
            return False
        seen["size"] = subprocess.run(["identify", "-format", "%wx%h", thumb],
                                      capture_output=True, text=True, timeout=30).stdout
        # The tile draws the picture's top left 128 x 72.
        expected = subprocess.run(["convert", thumb, "-crop", "128x72+0+0", "+repage", "-depth",
                                   "8", "rgb:-"], capture_output=True, timeout=30).stdout
        if len(expected) != len(shown):
            return False
        seen["difference"] = sum(abs(a - b) for a, b in zip(shown, expected)) / len(shown)
        return seen["colours"] > 50 and seen["difference"] < 12

    try:
        wait_until(compare, 15, f"{name}'s thumbnail on its tile", interval=0.2)
        ok = True
    except Failure:
        ok = False
    check(ok, f"{name}'s tile shows its thumbnail file file_root/image/{digest}.jpg, not the "
          f"placeholder (thumbnail {seen.get('size', 'missing')}, {seen.get('colours')} colours "
          f"in the picture area, mean difference {seen.get('difference', -1):.1f} of 255)")


def wait_tiles(app, names, timeout, what, state=READY):
    def look():
        current.expect_running(f"while waiting for {what}")
        return all(tile_named(app, n, state) for n in names)
    return wait_until(look, timeout, what, interval=0.2)


def tick(desk, app, name, by_click=False):
    """Ticks a tile, through its accessible action or by a click on its
    picture, and waits until the bus says it is ticked."""
    pyatspi = desktop.atspi()
    node = tile_named(app, name)[3]
    if by_click:
        x, y, _, _ = extents(node)
        click(desk, (x + 72, y + 44))
        how = "a click on its picture"
    else:
        action = node.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        say(f"{name}'s actions: {names}")
        desktop.press(node)
        how = f"its accessible action {names[0]!r}"
    check_soon(lambda: node.getState().contains(pyatspi.STATE_CHECKED), 5,
               f"{name}'s tile to be ticked", f"{name} is ticked by {how}",
               detail=lambda: f"by {how}")


def press_panel(app, caption):
    node = wait_until(lambda: panel_button(app, caption), 5, f"the panel's {caption!r} button")
    pyatspi = desktop.atspi()
    state = node.getState()
    check(state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_ENABLED),
          f"the panel's {caption!r} is shown and enabled before it is pressed")
    desktop.press(node)
    say(f"pressed {caption}")


def convert(desk, home, app, clip, shots):
    name = os.path.basename(clip)
    before = set(descriptors(home))
    tick(desk, app, name)
    node = tile_named(app, name)[3]
    seen = []
    press_panel(app, "转码")
    # The source tile is read often (a conversion of this clip may take a
    # fraction of a second), the whole grid now and then.
    shot_taken = False
    next_walk = 0
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        current.expect_running("while converting")
        state = node.description
        if state not in seen:
            seen.append(state)
            say(f"{name}: {state}")
        if not shot_taken and state == CONVERTING:
            shot(desk, shots, "grid-converting.png")
            shot_taken = True
        if time.monotonic() >= next_walk:
            states = [s for _, s, _, _ in tiles(app)]
            if len(states) == 3 and CONVERTED in states:
                break
            next_walk = time.monotonic() + 0.25
        time.sleep(0.01)
    log_tiles(app, "after the conversion")
    check(CONVERTING in seen, f"{name}'s tile said {CONVERTING!r} while it converted "
          f"(states seen: {seen})")
    if not shot_taken:
        shot(desk, shots, "grid-converting.png")
    found = tiles(app)
    order = [(n, s) for n, s, _, _ in found]
    converted = [i for i, (_, s) in enumerate(order) if s == CONVERTED]
    if not check(len(found) == 3 and len(converted) == 1,
                 f"a third tile, in state {CONVERTED!r}, came within 60 s (tiles {order})"):
        return
    index = converted[0]
    check(index > 0 and order[index - 1] == (name, READY),
          f"the converted tile {order[index][0]!r} stands right behind its source {name!r}")
    check(order[[n for n, _ in order].index(name)][1] == READY,
          f"the source {name!r} is {READY!r} again after its conversion")
    after = wait_until(lambda: set(descriptors(home)) - before or None, 10,
                       "a descriptor file of the converted file")
    check(len(descriptors(home)) == len(before) + 1,
          f"file_root holds one descriptor more after the conversion "
          f"({len(before)} -> {len(descriptors(home))}, new: {sorted(after)})")
    output = os.path.join(home, "appData", "converted", name)
    check(os.path.getsize(output) > 0 if os.path.exists(output) else False,
          f"the converted file {output} is there")
    check(descriptor_of(home, output) in after,
          "the new descriptor file points at the converted file")


def delete(desk, home, app, clip):
    name = os.path.basename(clip)
    digest = descriptor_of(home, clip)
    check(digest is not None, f"{name} has a descriptor file in file_root ({digest})")
    count = len(tiles(app))
    tick(desk, app, name, by_click=True)
    press_panel(app, "删除")
    try:
        wait_until(lambda: tile_named(app, name) is None, 10, f"{name}'s tile to go")
        check(len(tiles(app)) == count - 1, f"删除 removed {name}'s tile and no other "
              f"({count} -> {len(tiles(app))})")
    except Failure as failure:
        check(False, str(failure))
    log_tiles(app, "after 删除")
    if digest:
        check_soon(lambda: not os.path.exists(os.path.join(home, "file_root", digest)), 10,
                   f"{name}'s descriptor file {digest} to go",
                   f"{name}'s descriptor file {digest} is gone")
        check(descriptor_of(home, clip) is None, f"no descriptor file points at {name} any more")


def address_box(app):
    pyatspi = desktop.atspi()
    for node in desktop.descendants(main_frame(app)):
        if node.name.startswith("IP: ") and node.getRole() == pyatspi.ROLE_PUSH_BUTTON:
            return node
    return None


def pick_address(desk, home, app, shots):
    pyatspi = desktop.atspi()
    box = wait_until(lambda: address_box(app), 5, "the address box (a button named 'IP: ...')")
    check(box.name == "IP: 127.0.0.1", f"the address box reads 'IP: 127.0.0.1' ({box.name!r})")
    # The list is a popup window: not among the application's children on
    # the bus, it is found as a screen reader finds it, by its showing event.
    events = desktop.AccessibilityEvents("object:state-changed:showing")
    try:
        click(desk, centre(box))
        say("clicked the address box")
        shown = events.wait_for(
            lambda e: e.source.getRole() == pyatspi.ROLE_POPUP_MENU and e.detail1 == 1
            and e.source.childCount > 0, 10,
            "the address list (a popup menu) to announce itself on the accessibility bus")
    finally:
        events.close()
    menu = shown.source
    items = [menu.getChildAtIndex(i) for i in range(menu.childCount)]
    names = [i.name for i in items]
    say(f"address list at {extents(menu)}: {names}")
    expected = [a.split("/")[0] for _, a in INTERFACES]
    check(sorted(names) == sorted(expected), f"the list offers {expected} (seen {names})")
    time.sleep(0.2)  # its first frame
    shot(desk, shots, "address-list.png")
    item = [i for i in items if i.name == PICKED]
    if not item:
        return
    click(desk, centre(item[0]))
    say(f"clicked {PICKED}")
    check_soon(lambda: box.name == f"IP: {PICKED}", 10, f"the address box to read IP: {PICKED}",
               lambda _: f"the address box reads {box.name!r}",
               detail=lambda: f"it reads {box.name!r}")
    check(not showing(menu), "the list closed after the pick")
    line = f"切换服务，IP:{PICKED}"
    check_soon(lambda: line in program_log(home), 10, f"{line!r} in the program's log",
               f"the log says {line!r}")
    try:
        wait_until(lambda: re.search(rf"切换服务(成功|失败)，IP:{re.escape(PICKED)}",
                                     program_log(home)), 10, "the switch's outcome in the log")
        outcome = re.findall(rf"切换服务(?:成功|失败)，IP:{re.escape(PICKED)}", program_log(home))
        check(outcome and "成功" in outcome[-1], f"the service moved to {PICKED} ({outcome})")
    except Failure as failure:
        check(False, str(failure))


def run(desk, args, work, shots):
    problem = add_interfaces()
    if problem:
        say(f"the address list part is skipped: {problem}")
    clips = [make_clip(os.path.join(work, "clip_a.mp4"), "testsrc", 3),
             make_clip(os.path.join(work, "clip_b.mp4"), "testsrc2", 2)]
    names = [os.path.basename(c) for c in clips]
    home = os.path.join(work, "home")
    os.makedirs(home)

    _, app = start_program(desk, args, home)
    check(os.path.exists(os.path.join(home, "config.ini")), "the first run wrote config.ini")
    list_controls(app)
    log_tiles(app, "at start")
    check(not tiles(app), "a fresh library shows no tile")
    shot(desk, shots, "grid-empty.png")

    source = drag_and_drop(desk, args, app, clips)
    try:
        wait_tiles(app, names, 30, f"tiles {names} in state {READY!r}")
    finally:
        desk.end(source)
    log_tiles(app, "after the drop")
    for name, clip in zip(names, clips):
        node = tile_named(app, name)[3]
        say(f"tile {name!r}: {node.description}, at {extents(node)}")
        wait_until(lambda: descriptor_of(home, clip), 10, f"{name}'s descriptor file")
    for clip in clips:
        check_thumbnail(desk, home, app, clip)
    check(len(descriptors(home)) == 2, f"file_root holds two descriptor files "
          f"({sorted(descriptors(home))})")
    shot(desk, shots, "grid-tiles.png")

    convert(desk, home, app, clips[0], shots)
    delete(desk, home, app, clips[1])
    shot(desk, shots, "grid-after-delete.png")

    if not problem:
        pick_address(desk, home, app, shots)

    list_controls(app)
    log_tiles(app, "at the end")
    status = current.stop(signal.SIGTERM, timeout=15)
    check_exit(current, status, "SIGTERM")


def main():
    tools = ("Xvfb", "xcompmgr", "import", "convert", "identify", "dbus-daemon", "dbus-send",
             "ffmpeg", "xdotool", "ip")
    return checks.run_on_desktop(__doc__, tools, "zorvik-library-run-", run, lambda: current,
                                 options=("--drag-source",))


if __name__ == "__main__":
    sys.exit(main())
