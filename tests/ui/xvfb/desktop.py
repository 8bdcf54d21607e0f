"""A private X desktop to run the program's window in: Xvfb, optionally a
compositor (xcompmgr) and a system tray (trayer), a session bus of its own
and the accessibility bus, plus helpers to look at windows and pixels through
Xlib and to find and press controls through AT-SPI.

Shared by the window run test and the window benchmarks. Every process it
starts is remembered by its Popen and ended by its pid in stop(); each is
also told to die with this process (PR_SET_PDEATHSIG), so a killed test
leaves nothing behind either.
"""

import ctypes
import os
import re
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 800

_libc = ctypes.CDLL(None, use_errno=True)
_PR_SET_PDEATHSIG = 1
_PR_SET_CHILD_SUBREAPER = 36


class Failure(Exception):
    """A check failed; the message says what was expected and what was seen."""


def wait_until(predicate, timeout, what, interval=0.05):
    """Polls predicate until it returns something true, and returns that.
    Raises Failure naming `what` when `timeout` seconds pass first."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGTERM, 0, 0, 0)


def _read_line(fd, timeout, what):
    """Reads one line from a pipe a helper writes its address or number to."""
    data = b""
    deadline = time.monotonic() + timeout
    while b"\n" not in data:
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise Failure(f"timed out after {timeout:g} s waiting for {what}")
        chunk = os.read(fd, 256)
        if not chunk:
            raise Failure(f"{what}: the pipe closed before a line came")
        data += chunk
    return data.split(b"\n", 1)[0].decode()


class Desktop:
    """Start with start(), end with stop() (or use it as a context manager)."""

    def __init__(self, compositor=True, tray=True, accessibility=True, log=print):
        self.log = log
        self.want_compositor = compositor
        self.want_tray = tray
        self.want_accessibility = accessibility
        self.root_dir = tempfile.mkdtemp(prefix="zorvik-desktop-")
        self.home = os.path.join(self.root_dir, "home")
        self.runtime_dir = os.path.join(self.root_dir, "run")
        self.logs_dir = os.path.join(self.root_dir, "logs")
        for d in (self.home, self.runtime_dir, self.logs_dir):
            os.makedirs(d, mode=0o700)
        self.display_name = None
        self.env = None
        self.x = None
        self._procs = []  # (name, Popen), in start order
        self.compositor = None
        self.tray = None

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()

    # --- processes ---------------------------------------------------------

    def spawn(self, name, argv, env=None, **kwargs):
        """Starts a helper with its output in logs/<name>.log, remembered for stop()."""
        if "stdout" not in kwargs:
            out = open(os.path.join(self.logs_dir, name + ".log"), "ab")
            kwargs["stdout"] = out
            kwargs.setdefault("stderr", subprocess.STDOUT)
        proc = subprocess.Popen(argv, env=env or self.env, stdin=subprocess.DEVNULL,
                                preexec_fn=_die_with_parent, **kwargs)
        self._procs.append((name, proc))
        return proc

    def end(self, proc, timeout=5):
        """Ends one helper by its pid: SIGTERM, then SIGKILL after `timeout` s."""
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        self._procs = [(n, p) for n, p in self._procs if p is not proc]

    def helper_log(self, name):
        try:
            with open(os.path.join(self.logs_dir, name + ".log"), errors="replace") as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    # --- start and stop ----------------------------------------------------

    def start(self):
        # Orphans of the helpers come here, to be ended and reaped in stop().
        _libc.prctl(_PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS",
                                 "SESSION_MANAGER", "XAUTHORITY", "AT_SPI_BUS_ADDRESS",
                                 "NO_AT_BRIDGE", "QT_QPA_PLATFORM")}
        self.env.update({
            "HOME": self.home,
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_DATA_HOME": os.path.join(self.home, ".local/share"),
            "QT_QPA_PLATFORM": "xcb",
            # No dconf service on the private bus.
            "GSETTINGS_BACKEND": "memory",
            "LANG": "C.UTF-8",
        })
        self._start_xvfb()
        self.env["DISPLAY"] = self.display_name
        from Xlib import display as xdisplay
        self.x = xdisplay.Display(self.display_name)
        if self.want_compositor:
            self.start_compositor()
        if self.want_tray:
            self._start_tray()
        if self.want_accessibility:
            self._start_session_bus()
            self._start_accessibility_bus()
            self.env["QT_ACCESSIBILITY"] = "1"
            self.env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        # pyatspi and Xlib in this process talk to the same display and bus.
        for key in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR",
                    "GSETTINGS_BACKEND"):
            if key in self.env:
                os.environ[key] = self.env[key]

    def stop(self):
        if self.x is not None:
            try:
                self.x.close()
            except Exception:
                pass
            self.x = None
        for name, proc in reversed(list(self._procs)):
            self.end(proc)
        self._end_orphans()
        shutil.rmtree(self.root_dir, ignore_errors=True)

    def _end_orphans(self):
        """Helpers' own children (the accessibility bus and registry, started
        by the launcher or by bus activation) come to this process as their
        subreaper once their parent is gone: end the ones still running, by
        pid, and reap them all."""
        me = str(os.getpid())
        deadline = time.monotonic() + 5
        while True:
            orphans = []
            for entry in os.listdir("/proc"):
                if not entry.isdigit():
                    continue
                try:
                    with open(f"/proc/{entry}/stat") as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                except OSError:
                    continue
                if fields[1] == me:
                    orphans.append((int(entry), fields[0]))
            for pid, state in orphans:
                if state == "Z":
                    os.waitpid(pid, os.WNOHANG)
                else:
                    os.kill(pid, signal.SIGTERM if time.monotonic() < deadline else signal.SIGKILL)
            if not orphans:
                return
            time.sleep(0.05)

    def _start_xvfb(self):
        r, w = os.pipe()
        try:
            # -wr: a white root, so a black strip around a window stands out.
            proc = self.spawn("Xvfb", ["Xvfb", "-displayfd", str(w), "-screen", "0",
                                       f"{SCREEN_WIDTH}x{SCREEN_HEIGHT}x24", "-nolisten", "tcp",
                                       "-wr", "-noreset", "+extension", "Composite"],
                              env=self.env, pass_fds=(w,))
            os.close(w)
            w = -1
            number = _read_line(r, 15, "Xvfb to report its display number")
        except Failure as failure:
            raise Failure(f"{failure}\nXvfb said:\n{self.helper_log('Xvfb')}") from None
        finally:
            os.close(r)
            if w >= 0:
                os.close(w)
        if proc.poll() is not None:
            raise Failure(f"Xvfb exited at start:\n{self.helper_log('Xvfb')}")
        self.display_name = ":" + number.strip()

    def start_compositor(self):
        self.compositor = self.spawn("xcompmgr", ["xcompmgr"])
        wait_until(lambda: self.selection_owner("_NET_WM_CM_S0"), 10,
                   "xcompmgr to own _NET_WM_CM_S0")

    def stop_compositor(self):
        """Ends the compositor and waits until the display has none."""
        if self.compositor:
            self.end(self.compositor)
            self.compositor = None
        wait_until(lambda: not self.selection_owner("_NET_WM_CM_S0"), 10,
                   "the compositor's selection to be released")

    def _start_tray(self):
        self.tray = self.spawn("trayer", [
            "trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
            "--height", "24", "--SetDockType", "false", "--SetPartialStrut", "false",
            "--transparent", "false", "--tint", "0xcccccc"])
        wait_until(lambda: self.selection_owner("_NET_SYSTEM_TRAY_S0"), 10,
                   "trayer to own _NET_SYSTEM_TRAY_S0")

    def _start_session_bus(self):
        r, w = os.pipe()
        try:
            self.spawn("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                       f"--print-address={w}"], pass_fds=(w,))
            os.close(w)
            w = -1
            address = _read_line(r, 10, "the session bus to report its address")
        finally:
            os.close(r)
            if w >= 0:
                os.close(w)
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_accessibility_bus(self):
        self.spawn("at-spi-bus-launcher",
                   ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])

        def answers():
            done = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                 "org.a11y.Bus.GetAddress"], env=self.env, capture_output=True, timeout=5)
            return done.returncode == 0 and b"unix:" in done.stdout

        try:
            wait_until(answers, 10, "the accessibility bus to answer org.a11y.Bus.GetAddress",
                       interval=0.1)
        except Failure as failure:
            raise Failure(f"{failure}\n{self.helper_log('at-spi-bus-launcher')}") from None

    # --- X windows ---------------------------------------------------------

    def atom(self, name):
        return self.x.intern_atom(name)

    def selection_owner(self, name):
        self.x.sync()
        owner = self.x.get_selection_owner(self.atom(name))
        return owner if owner and owner.id else None

    def window_name(self, window):
        try:
            prop = window.get_full_property(self.atom("_NET_WM_NAME"), self.atom("UTF8_STRING"))
            if prop and prop.value:
                value = prop.value
                return value.decode("utf-8", "replace") if isinstance(value, bytes) else value
            name = window.get_wm_name()
            return name.decode("latin-1") if isinstance(name, bytes) else (name or "")
        except Exception:  # the window went away meanwhile
            return ""

    def window_pid(self, window):
        try:
            prop = window.get_full_property(self.atom("_NET_WM_PID"), 0)
            return int(prop.value[0]) if prop and len(prop.value) else None
        except Exception:
            return None

    def all_windows(self):
        """Every window below the root, parents before children."""
        found, todo = [], [self.x.screen().root]
        while todo:
            window = todo.pop()
            try:
                children = window.query_tree().children
            except Exception:
                continue
            found.extend(children)
            todo.extend(children)
        return found

    def top_windows(self):
        return list(self.x.screen().root.query_tree().children)

    def is_viewable(self, window):
        from Xlib import X
        try:
            return window.get_attributes().map_state == X.IsViewable
        except Exception:
            return False

    def geometry(self, window):
        """(x, y, width, height) on the screen, or None once the window is gone."""
        try:
            g = window.get_geometry()
            origin = window.translate_coords(self.x.screen().root, 0, 0)
            return (-origin.x, -origin.y, g.width, g.height)
        except Exception:
            return None

    def windows_of(self, pid, viewable=True):
        """The viewable top-level windows of a process."""
        return [w for w in self.top_windows()
                if self.window_pid(w) == pid and (not viewable or self.is_viewable(w))]

    def top_ancestor(self, window):
        """The top-level window (a child of the root) that holds `window`."""
        root = self.x.screen().root.id
        while True:
            parent = window.query_tree().parent
            if parent.id == root:
                return window
            window = parent

    def tray_items(self, pid):
        """Windows of `pid` embedded into our tray: XEmbed clients inside a
        top-level window of trayer."""
        if self.tray is None:
            return []
        xembed = self.atom("_XEMBED_INFO")
        items = []
        for window in self.all_windows():
            try:
                if self.window_pid(window) != pid or window.get_full_property(xembed, 0) is None:
                    continue
                if self.window_pid(self.top_ancestor(window)) == self.tray.pid:
                    items.append(window)
            except Exception:  # gone meanwhile
                continue
        return items

    def area(self, x, y, width, height):
        """The screen's pixels in a rectangle as shown (composited where a
        compositor runs), as raw bytes, 4 a pixel (b, g, r, x)."""
        from Xlib import X
        self.x.sync()
        return self.x.screen().root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data

    def pixel(self, x, y):
        b, g, r = self.area(x, y, 1, 1)[:3]
        return (r, g, b)

    def wait_still(self, window, timeout=3, interval=0.1):
        """Waits until `window` is shown and looks the same in two samples
        `interval` s apart (an animation holds); False if it never did."""
        previous = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            geometry = self.geometry(window)
            if geometry is None or not self.is_viewable(window):
                return False
            picture = self.area(*geometry)
            if picture == previous:
                return True
            previous = picture
            time.sleep(interval)
        return False

    def screenshot(self, path):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        done = subprocess.run(["import", "-display", self.display_name, "-window", "root", path],
                              env=self.env, capture_output=True, timeout=30)
        if done.returncode != 0:
            raise Failure(f"import could not take {path}: {done.stderr.decode(errors='replace')}")
        return path


class ProgramRun:
    """One run of a program on the desktop, its output collected on a thread."""

    def __init__(self, desk, argv, env=None, name="program"):
        self.desk = desk
        self.argv = list(argv)
        self.output = ""
        self._lock = threading.Lock()
        # Taken just before the fork, on the clock the program's own
        # CLOCK_MONOTONIC reports use.
        self.exec_ns = time.monotonic_ns()
        self.proc = desk.spawn(name, self.argv, env=env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT)
        self.pid = self.proc.pid
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.proc.stdout:
            with self._lock:
                self.output += raw.decode("utf-8", "replace")

    def text(self):
        with self._lock:
            return self.output

    def tail(self, lines=40):
        return "\n".join(self.text().splitlines()[-lines:])

    def running(self):
        return self.proc.poll() is None

    def expect_running(self, what):
        if not self.running():
            raise Failure(f"the program exited with status {self.proc.returncode} {what}; "
                          f"its output:\n{self.tail()}")

    def wait_for(self, pattern, timeout, what=None):
        """Waits until the output matches `pattern`; returns the match."""
        regex = re.compile(pattern)

        def look():
            found = regex.search(self.text())
            if not found:
                self.expect_running(f"before printing {what or pattern!r}")
            return found
        return wait_until(look, timeout, what or f"{pattern!r} in the program's output")

    def wait_exit(self, timeout):
        """The exit status, or None when it still runs after `timeout` s."""
        try:
            status = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            return None
        self._reader.join(5)
        return status

    def stop(self, sig=signal.SIGTERM, timeout=10):
        """Sends `sig` and returns the exit status (None: killed after `timeout` s)."""
        if self.running():
            self.proc.send_signal(sig)
        status = self.wait_exit(timeout)
        if status is None:
            self.desk.end(self.proc)
        return status

    def window_titled(self, title, timeout=30):
        """Waits for the program's viewable top-level window named `title`."""
        def look():
            self.expect_running(f"before its window {title!r} came up")
            for w in self.desk.windows_of(self.pid):
                if self.desk.window_name(w) == title:
                    return w
            return None
        return wait_until(look, timeout, f"a viewable window titled {title!r}")


# --- AT-SPI ----------------------------------------------------------------

def atspi():
    """pyatspi, imported once the desktop's bus is in the environment."""
    import pyatspi
    return pyatspi


def find_application(name, pid=None, timeout=15):
    """The application `name` on the accessibility bus; with `pid`, only
    that process's (an earlier run may linger there for a moment)."""
    pyatspi = atspi()

    def look():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is None or app.name != name:
                    continue
                if pid is None or app.get_process_id() == pid:
                    return app
            except Exception:  # gone meanwhile
                continue
        return None

    return wait_until(look, timeout, f"the application {name!r} on the accessibility bus",
                      interval=0.2)


def descendants(node, limit=5000):
    """Every accessible below `node`, breadth first."""
    found, todo = [], [node]
    while todo and len(found) < limit:
        current = todo.pop(0)
        try:
            children = [current.getChildAtIndex(i) for i in range(current.childCount)]
        except Exception:
            continue
        for child in children:
            if child is not None:
                found.append(child)
                todo.append(child)
    return found


def role_name(node):
    try:
        return node.getRoleName()
    except Exception:
        return "?"


def buttons(node):
    pyatspi = atspi()
    return [n for n in descendants(node)
            if n.getRole() in (pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON,
                               pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON)]


def find_named(node, name, roles=None):
    for n in descendants(node):
        if n.name == name and (roles is None or n.getRole() in roles):
            return n
    return None


def press(node):
    """Runs the control's first action (press for a button)."""
    action = node.queryAction()
    if action.nActions < 1:
        raise Failure(f"{node.name!r} has no action to press")
    if not action.doAction(0):
        raise Failure(f"{node.name!r} refused its action {action.getName(0)!r}")


class AccessibilityEvents:
    """Collects AT-SPI events of the given types (e.g.
    "object:state-changed:showing"). Popup windows are not among the
    application's children on the bus (Qt leaves them out), so a screen
    reader, and a test, learns of them from the events they send."""

    def __init__(self, *types):
        from gi.repository import GLib
        self._registry = atspi().Registry
        self._context = GLib.MainContext.default()
        self._types = types
        self.events = []
        self._registry.registerEventListener(self._on_event, *types)

    def _on_event(self, event):
        self.events.append(event)

    def pump(self):
        while self._context.iteration(False):
            pass

    def wait_for(self, predicate, timeout, what):
        """Waits for an event for which predicate(event) is true; returns it."""
        def look():
            self.pump()
            for event in self.events:
                try:
                    if predicate(event):
                        return event
                except Exception:  # its source went away meanwhile
                    continue
            return None
        return wait_until(look, timeout, what)

    def close(self):
        self._registry.deregisterEventListener(self._on_event, *self._types)
