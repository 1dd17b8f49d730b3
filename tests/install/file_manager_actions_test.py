#!/usr/bin/env python3
"""Runs the installed file manager actions the way each file manager runs them, on names that a
shell or a careless quoting would break, and checks that a stand-in velquist receives exactly
"/LM", "--" and the paths.

    file_manager_actions_test.py PREFIX SCRATCH

Desktop entries (Thunar's "Send To", Dolphin's service menus) are started by `gio launch`,
GLib's own reading of the Desktop Entry rules that Thunar uses and KIO follows. Nemo pastes the
paths into its Exec line with the configured quotes and splits the line as g_shell_parse_argv
does, which POSIX shlex matches for the single quotes used here. The Nautilus extension is
imported against a stand-in of the Nautilus module and its menu items activated.
"""

import configparser
import os
import shlex
import subprocess
import sys
import time
import types

prefix, scratch = sys.argv[1], sys.argv[2]
share = os.path.join(prefix, "share")
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


# A stand-in program named velquist: writes its arguments, each ending in NUL, to a file.
bin_dir = os.path.join(scratch, "actions-bin")
os.makedirs(bin_dir, exist_ok=True)
received = os.path.join(scratch, "actions-received")
stand_in = os.path.join(bin_dir, "velquist")
with open(stand_in, "w") as f:
    f.write('#!/bin/sh\nprintf \'%%s\\0\' "$@" > "%s.tmp" && mv "%s.tmp" "%s"\n'
            % (received, received, received))
os.chmod(stand_in, 0o755)

# Names a shell would split, expand or end, a line break, bytes that are not UTF-8, and a
# folder whose name is also one of velquist's switches.
names_dir = os.path.join(scratch, "hostile names").encode()
os.makedirs(names_dir, exist_ok=True)
hostile = [b"two  blanks", b"it's", b'say "hi"', b"$HOME and `id`", b"line\nbreak",
           b"\xff\xfe latin-1 \xe9", b"-- --md5 %F", b"back\\slash"]
paths = []
for name in hostile:
    path = os.path.join(names_dir, name)
    with open(path, "wb") as f:
        f.write(b"x")
    paths.append(path)
paths.append(b"/run")
list_path = os.path.join(names_dir, b"it's $HOME\n\xff.md5")
with open(list_path, "wb") as f:
    f.write(b"")

env = dict(os.environ, PATH=bin_dir + os.pathsep + os.environ.get("PATH", ""))


def await_arguments(label, process=None):
    """The stand-in's arguments once it has written them (bounded, for a launcher that never
    starts it)."""
    deadline = time.monotonic() + 30
    while not os.path.exists(received):
        if time.monotonic() > deadline:
            fail(label + ": the stand-in was never started")
            return None
        time.sleep(0.02)
    if process is not None:
        process.wait(timeout=30)
    with open(received, "rb") as f:
        data = f.read()
    os.remove(received)
    return data.split(b"\0")[:-1]


def expect(label, got, selection):
    if got is None:
        return
    wanted = [b"/LM", b"--"] + selection
    if got != wanted:
        fail("%s: the stand-in received %r, not %r" % (label, got, wanted))


def read_entry(path, group):
    parser = configparser.RawConfigParser(delimiters=("=",), comment_prefixes=("#",),
                                          interpolation=None, strict=True)
    parser.optionxform = str
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return parser[group]


def launch_desktop_exec(label, exec_line, selection, mime_types):
    """Starts an Exec line through gio launch, as a one-off application entry."""
    entry = os.path.join(scratch, "launch.desktop")
    with open(entry, "w", encoding="utf-8") as f:
        f.write("[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nMimeType=%s\n"
                % (label, exec_line, mime_types))
    if os.path.exists(received):
        os.remove(received)
    process = subprocess.Popen([b"gio", b"launch", entry.encode()] + selection, env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    process.wait(timeout=60)
    if process.returncode != 0:
        fail("%s: gio launch failed: %s" % (label, process.stderr.read().decode(errors="replace")))
        return None
    return await_arguments(label)


app_id = "io.velquist.Velquist"
compute_selection = paths
check_selection = [list_path]

# Thunar's "Send To" entries are ordinary application entries; Dolphin's service menus hold
# one action each, whose Exec is expanded by the same rules.
for manager, folder in (("Thunar", "Thunar/sendto"), ("Dolphin", "kio/servicemenus")):
    for kind, selection in (("compute", compute_selection), ("check", check_selection)):
        path = os.path.join(share, folder, "%s.%s.desktop" % (app_id, kind))
        if not os.path.isfile(path):
            fail(path + " is not installed")
            continue
        main = read_entry(path, "Desktop Entry")
        exec_line = main.get("Exec")
        if manager == "Dolphin":
            actions = [a for a in main.get("Actions", "").split(";") if a]
            if main.get("Type") != "Service" or actions != [kind]:
                fail("%s: not a service menu with the one action %s" % (path, kind))
                continue
            exec_line = read_entry(path, "Desktop Action " + kind)["Exec"]
        label = "%s %s" % (manager, kind)
        expect(label, launch_desktop_exec(label, exec_line, selection, main.get("MimeType", "")),
               selection)


def nemo_command(exec_line, selection, quote):
    """The command line Nemo makes of its Exec line: each path in the configured quotes, a
    single quote inside written as '\\'' , the paths joined by blanks in place of %F."""
    if quote != "single":
        raise ValueError("only single quotes keep every name intact")
    quoted = [b"'" + path.replace(b"'", b"'\\''") + b"'" for path in selection]
    return exec_line.encode().replace(b"%F", b" ".join(quoted))


for kind, selection in (("compute", compute_selection), ("check", check_selection)):
    path = os.path.join(share, "nemo/actions/%s.%s.nemo_action" % (app_id, kind))
    if not os.path.isfile(path):
        fail(path + " is not installed")
        continue
    action = read_entry(path, "Nemo Action")
    for key in ("Name", "Exec", "Selection"):
        if not action.get(key):
            fail("%s has no %s" % (path, key))
    if not action.get("Extensions") and not action.get("Mimetypes"):
        fail(path + " has neither Extensions nor Mimetypes")
    if "velquist" not in action.get("Dependencies", "").split(";"):
        fail(path + " does not hide itself without velquist")
    try:
        command = nemo_command(action["Exec"], selection, action.get("Quote", ""))
    except ValueError as error:
        fail("%s: %s" % (path, error))
        continue
    argv = [os.fsencode(word) for word in shlex.split(os.fsdecode(command))]
    if os.path.exists(received):
        os.remove(received)
    process = subprocess.Popen(argv, env=env)
    expect("Nemo " + kind, await_arguments("Nemo " + kind, process), selection)

# The Nautilus extension, against a stand-in of the gi modules it imports.
extension_dir = os.path.join(share, "nautilus-python/extensions")
if not os.path.isfile(os.path.join(extension_dir, "velquist_nautilus.py")):
    fail("the Nautilus extension is not installed")
else:
    class MenuProvider:
        pass

    class MenuItem:
        def __init__(self, name, label):
            self.name, self.label, self.handlers = name, label, []

        def connect(self, signal, handler):
            assert signal == "activate"
            self.handlers.append(handler)

        def activate(self):
            for handler in self.handlers:
                handler(self)

    class GObjectBase:
        pass

    class Location:
        def __init__(self, path):
            self.path = path

        def get_path(self):
            # PyGObject hands file names over as str, undecodable bytes as surrogates.
            return None if self.path is None else os.fsdecode(self.path)

    class FileInfo:
        def __init__(self, path, mime_type):
            self.location, self.mime_type = Location(path), mime_type

        def get_location(self):
            return self.location

        def get_mime_type(self):
            return self.mime_type

    nautilus = types.SimpleNamespace(MenuProvider=MenuProvider, MenuItem=MenuItem)
    gobject = types.SimpleNamespace(GObject=GObjectBase)
    repository = types.ModuleType("gi.repository")
    repository.Nautilus, repository.GObject = nautilus, gobject
    gi = types.ModuleType("gi")
    gi.repository = repository
    sys.modules["gi"], sys.modules["gi.repository"] = gi, repository
    sys.path.insert(0, extension_dir)
    import velquist_nautilus  # noqa: E402

    provider = velquist_nautilus.VelquistMenuProvider()
    files = [FileInfo(p, "inode/directory" if os.path.isdir(p) else "text/plain")
             for p in compute_selection]
    hash_list = [FileInfo(list_path, "text/x-checksum-list")]

    saved_path = os.environ.get("PATH", "")
    os.environ["PATH"] = "/nonexistent"
    try:
        if provider.get_file_items(files) != [] or provider.get_file_items(None, hash_list) != []:
            fail("Nautilus: items offered without velquist on PATH")
    except Exception as error:  # the point: nothing may escape into Nautilus
        fail("Nautilus: raised without velquist on PATH: %r" % error)
    os.environ["PATH"] = env["PATH"]

    remote = [FileInfo(None, "text/plain")]
    if provider.get_file_items(remote) != []:
        fail("Nautilus: items offered for a file without a local path")
    labels = [item.label for item in provider.get_file_items(files)]
    if labels != ["Compute checksums with Velquist"]:
        fail("Nautilus: files get the items %r" % labels)
    # Nautilus 43 passes the files alone, earlier versions the window first.
    for arguments in ((hash_list,), (object(), hash_list)):
        items = provider.get_file_items(*arguments)
        if [item.label for item in items] != ["Compute checksums with Velquist",
                                              "Check with Velquist"]:
            fail("Nautilus: a hash list gets the items %r" % [i.label for i in items])
    for label, items, selection in (
            ("Nautilus compute", provider.get_file_items(files), compute_selection),
            ("Nautilus check", provider.get_file_items(hash_list)[1:], check_selection)):
        if os.path.exists(received):
            os.remove(received)
        items[0].activate()
        expect(label, await_arguments(label), selection)
    os.environ["PATH"] = saved_path

if failures:
    print("%d check(s) of the file manager actions failed" % len(failures), file=sys.stderr)
    sys.exit(1)
print("the file manager actions passed")
