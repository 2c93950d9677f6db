#!/usr/bin/python3
"""installer-host's graphical window as a screen reader meets it.

The real program on Xvfb, with a session bus of the test's own and its accessibility bus
(at-spi-bus-launcher); the test reads the window's accessible tree and hears its events through
pyatspi, and types through xdotool.

Usage: accessibility_test.py INSTALLER_HOST BUNDLE HELP_PAGE_URL
Exit status 0 when every check holds, 1 otherwise, 77 when a tool it needs is missing.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


def need(tool):
    if shutil.which(tool) is None and not os.path.exists(tool):
        print(f"skipped: {tool} is not installed")
        sys.exit(SKIP)


need("Xvfb")
need("xdotool")
need("xclip")
need("dbus-daemon")
need("/usr/libexec/at-spi-bus-launcher")
try:
    import pyatspi
    from gi.repository import GLib
except ImportError:
    print("skipped: python3-pyatspi is not installed")
    sys.exit(SKIP)

installer_host, bundle, help_url = sys.argv[1:4]
failures = []


def check(holds, what):
    print(("ok   " if holds else "FAIL ") + what)
    if not holds:
        failures.append(what)


def eventually(condition, bound=10.0):
    """Whether condition() comes true within `bound` seconds, the GLib loop running meanwhile."""
    end = time.monotonic() + bound
    context = GLib.MainContext.default()
    while time.monotonic() < end:
        while context.pending():
            context.iteration(False)
        if condition():
            return True
        time.sleep(0.05)
    return False


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def named(app, name, role=None):
    for node in walk(app):
        if node.name == name and (role is None or node.getRoleName() == role):
            return node
    return None


def do(node, action_name):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == action_name:
            return action.doAction(i)
    return False


def actions(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def has_text(node):
    try:
        node.queryText()
        return True
    except NotImplementedError:
        return False


runtime = tempfile.mkdtemp(prefix="a11y-test-")
os.chmod(runtime, 0o700)
xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0",
                         "1280x800x24"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
children = [xvfb]


def end(status):
    for child in reversed(children):
        if child.poll() is None:
            child.send_signal(signal.SIGTERM)
            try:
                child.wait(10)
            except subprocess.TimeoutExpired:
                child.kill()
    shutil.rmtree(runtime, ignore_errors=True)
    sys.exit(status)


display = xvfb.stdout.readline().decode().strip()
if not display:
    print("FAIL Xvfb did not start")
    end(1)
os.environ.update({"DISPLAY": ":" + display, "XDG_RUNTIME_DIR": runtime,
                   "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                   # Nothing opens the help page: the window shows its address instead.
                   "BROWSER": "false", "XDG_CURRENT_DESKTOP": "X-Generic"})
for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM"):
    os.environ.pop(name, None)
# A session bus of the test's own, in a home of its own: what it starts on demand (the keyring
# the pane's keychain runs ask for) never touches the user's.
for name in ("HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"):
    os.environ[name] = os.path.join(runtime, name.lower())
    os.makedirs(os.environ[name], exist_ok=True)
bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
children.append(bus)
os.environ["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
if not os.environ["DBUS_SESSION_BUS_ADDRESS"]:
    print("FAIL dbus-daemon did not start")
    end(1)
children.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                 stderr=subprocess.DEVNULL))
# In a sanitizer build, the same leniency as the window's other tests on a real display: the X
# keyboard library's strndup of a keymap name that is not NUL-terminated within its length (which
# strndup allows) trips the strict string checks, and the leak tracer is unsteady among the
# threads Qt's X and D-Bus libraries still run at exit.
installer_environment = dict(os.environ)
if "ASAN_OPTIONS" in installer_environment:
    installer_environment["ASAN_OPTIONS"] += ":strict_string_checks=0:detect_leaks=0"
installer = subprocess.Popen([installer_host, "--desktop", "--plugin", bundle],
                             stderr=subprocess.DEVNULL, env=installer_environment)
children.append(installer)

app = None


def app_found():
    global app
    for candidate in pyatspi.Registry.getDesktop(0):
        if candidate is not None and candidate.name == "installer-host":
            app = candidate
            return named(app, "Continue", "push button") is not None
    return False


if not eventually(app_found, 30):
    print("FAIL the installer's window did not come on the accessibility bus")
    end(1)

heard = []


def hear(event):
    heard.append((event.type, event.source.name, str(event.any_data)))


pyatspi.Registry.registerEventListener(hear, "object:text-changed")

# The window is a frame named by its title; its parts are named, its picture too.
frames = [node for node in app if node is not None and node.getRoleName() == "frame"]
check([node.name for node in frames] == ["BRELM Printers Installer"],
      "the window is a frame named by its title (not " +
      repr([(node.getRoleName(), node.name) for node in app if node is not None]) + ")")
unnamed = [node.getRoleName() for node in walk(app)
           if node.getRoleName() in ("frame", "panel", "image") and not node.name and
           node.getState().contains(pyatspi.STATE_SHOWING)]
check(not unnamed, "every frame, panel and picture has a name (unnamed: " + repr(unnamed) + ")")
check(named(app, "Steps", "panel") is not None, "the steps column is the panel Steps")
check(named(app, "Introduction", "panel") is not None,
      "the header is a panel named by the step's title")
check(named(app, "BRELM Printers Installer", "image") is not None,
      "the header's picture is named after the installer")

# The steps column: which step is current, which are done.
introduction = named(app, "1. Introduction")
check(introduction is not None and introduction.description == "current step",
      "the introduction is the current step")
marks = [node for node in walk(app) if node.name in ("\u25B8", "\u2713")]
check(all(not node.getState().contains(pyatspi.STATE_VISIBLE) for node in marks),
      "the steps' marks are left out")
check(do(named(app, "Continue", "push button"), "Press"), "Continue pressed by its action")
check(eventually(lambda: introduction.description == "done"), "the introduction is done")
pane_step = [node for node in walk(app) if node.name.startswith("2. ")]
check(len(pane_step) == 1 and eventually(lambda: pane_step[0].description == "current step"),
      "the pane is the current step")

# The help link: a link, pressed by its action as by a click.
link = named(app, "Need help? Open the printers help page")
check(link is not None and link.getRoleName() == "link", "the help link has the role link")
check(link is not None and actions(link) == ["Press"], "the help link's action is Press")
if link is not None:
    do(link, "Press")
check(eventually(lambda: any(node.name == help_url and
                             node.getState().contains(pyatspi.STATE_SHOWING)
                             for node in walk(app)), 15),
      "the link's action opens the help page (nothing could here: its address shows)")

# The status line's changes are heard as text inserted.
login = named(app, "BRELM login", "text")
if login is not None:
    login.queryComponent().grabFocus()
subprocess.run(["xdotool", "search", "--name", "BRELM Printers Installer", "windowfocus", "--sync"],
               timeout=10, stdout=subprocess.DEVNULL)
subprocess.run(["xdotool", "type", "--delay", "30", "ali@"], timeout=10)
refusal = "BRELM Login can't be an email."
check(eventually(lambda: ("object:text-changed:insert", "Status", refusal) in heard),
      "the status line's change is heard")

# The password: no text in either state of the show-password toggle.
password = named(app, "Password")
toggle = named(app, "Show password")
check(password is not None and password.getRoleName() == "password text",
      "the password entry is a password entry")
check(password is not None and not has_text(password), "the password gives no text")
check(toggle is not None and "Toggle" in actions(toggle), "the show-password toggle")
if toggle is not None:
    do(toggle, "Toggle")
check(eventually(lambda: named(app, "Hide password") is not None), "the password is shown")
check(password is not None and not has_text(password), "shown, the password gives no text")

# Caps Lock, as X11 tells it: a warning under the password while it is on and the password has
# the focus, whichever way the focus leaves it and comes back.
def caps_warning_showing():
    warning = named(app, "Caps Lock is on")
    return warning is not None and warning.getState().contains(pyatspi.STATE_SHOWING)


def focused(node):
    return node is not None and node.getState().contains(pyatspi.STATE_FOCUSED)


def xdotool(*arguments):
    subprocess.run(["xdotool", *arguments], timeout=10, stdout=subprocess.DEVNULL)


if password is not None:
    password.queryComponent().grabFocus()
check(eventually(lambda: not caps_warning_showing(), 5), "no Caps Lock warning while it is off")
xdotool("key", "Caps_Lock")
check(eventually(caps_warning_showing), "the Caps Lock warning once it is on")
for leave, back in (("Tab", "shift+Tab"), ("shift+Tab", "Tab")):
    xdotool("key", leave)
    check(eventually(lambda: not focused(password)) and
          eventually(lambda: not caps_warning_showing()),
          f"no Caps Lock warning once {leave} takes the focus from the password")
    xdotool("key", back)
    check(eventually(lambda: focused(password)) and eventually(caps_warning_showing),
          f"the warning again once {back} brings the focus back")
if login is not None:
    login.queryComponent().grabFocus()
check(eventually(lambda: not caps_warning_showing()),
      "no Caps Lock warning once the focus is given to the login")
if password is not None:
    password.queryComponent().grabFocus()
check(eventually(caps_warning_showing), "the warning again on the password")
xdotool("key", "Caps_Lock")
check(eventually(lambda: not caps_warning_showing()), "no Caps Lock warning once it is off again")

# The show-password toggle, reached by the keyboard: Tab from the password, Space presses it.
xdotool("key", "Tab")
toggle = named(app, "Hide password") or named(app, "Show password")
check(eventually(lambda: focused(toggle)), "Tab from the password reaches its toggle")
check(toggle is not None and toggle.getState().contains(pyatspi.STATE_FOCUSABLE),
      "the toggle says it takes the focus")
xdotool("key", "space")
check(eventually(lambda: named(app, "Show password") is not None), "Space on the toggle hides it")
xdotool("key", "space")
check(eventually(lambda: named(app, "Hide password") is not None), "and shows it again")


# The shown password never stays in the X primary selection, however it is selected.
def primary_selection():
    read = subprocess.run(["xclip", "-o", "-selection", "primary"], capture_output=True,
                          timeout=10)
    return read.stdout.decode(errors="replace")


secret = "s3cret-shown"
if password is not None:
    password.queryComponent().grabFocus()
xdotool("key", "ctrl+a", "BackSpace")
xdotool("type", "--delay", "20", secret)
box = password.queryComponent().getExtents(pyatspi.DESKTOP_COORDS) if password else None
selections = [("the keyboard's select-all", lambda: xdotool("key", "ctrl+a")),
              ("Shift+Home", lambda: xdotool("key", "End", "shift+Home"))]
if box is not None:
    middle = (str(box.x + box.width // 4), str(box.y + box.height // 2))
    selections += [("a double click", lambda: xdotool("mousemove", *middle, "click",
                                                       "--repeat", "2", "1")),
                   ("a drag", lambda: xdotool("mousemove", str(box.x + 4), middle[1],
                                              "mousedown", "1", "mousemove",
                                              str(box.x + box.width - 40), middle[1],
                                              "mouseup", "1"))]
for what, select in selections:
    time.sleep(0.3)
    select()
    time.sleep(0.5)  # Qt sets the selection, and the window takes it back, as the events come
    taken = primary_selection()
    check(secret not in taken and "s3cret" not in taken,
          f"the shown password is not left in the primary selection after {what} "
          f"(it holds {taken!r})")

end(1 if failures else 0)
