"""Velquist's items in the context menu of Nautilus (GNOME Files), loaded by nautilus-python.

"Compute checksums with Velquist" opens the selection in Velquist's list window; "Check with
Velquist" opens the compare dialog on one hash list. The program is started with an argument
vector, never through a shell, and "--" ends its options, so a name like "/run" or one holding
quotes, '$' or a line break reaches it unchanged. Without velquist on PATH the extension offers
nothing, since a menu item that cannot start anything only misleads.
"""

import os
import shutil
import subprocess

from gi.repository import GObject, Nautilus

# The types of the hash lists Velquist reads, as its MIME package defines them.
HASH_LIST_TYPES = frozenset(
    ("text/x-velquist-hash-list", "text/x-checksum-list", "text/x-sfv"))

LABELS = {
    "compute": {"en": "Compute checksums with Velquist",
                "ja": "Velquistでチェックサムを計算",
                "ko": "Velquist로 체크섬 계산"},
    "check": {"en": "Check with Velquist",
              "ja": "Velquistで検査",
              "ko": "Velquist로 검사"},
}


def _language():
    for name in ("LC_ALL", "LC_MESSAGES", "LANG"):
        value = os.environ.get(name)
        if value:
            return value[:2] if value[:2] in ("ja", "ko") else "en"
    return "en"


def _local_path(item):
    """The file's path as bytes (names need not be UTF-8), or None for a remote place."""
    location = item.get_location()
    path = location.get_path() if location is not None else None
    if path is None:
        return None
    return os.fsencode(path)


def _start(program, paths):
    # A new session, so that the window outlives a restart of the file manager.
    try:
        subprocess.Popen([os.fsencode(program), b"/LM", b"--"] + paths,
                         stdin=subprocess.DEVNULL, start_new_session=True, close_fds=True)
    except OSError:
        pass  # removed since the menu was built: nothing to start, and nobody to tell


class VelquistMenuProvider(GObject.GObject, Nautilus.MenuProvider):
    def get_file_items(self, *args):
        # Nautilus 43 passes the files alone; earlier versions pass the window first.
        files = args[-1] if args else []
        program = shutil.which("velquist")
        if program is None or not files:
            return []
        paths = [_local_path(item) for item in files]
        if any(path is None for path in paths):
            return []
        language = _language()
        items = []

        # Name and label only: Nautilus 43 dropped the icon and tip of menu items.
        compute = Nautilus.MenuItem(name="Velquist::compute", label=LABELS["compute"][language])
        compute.connect("activate", lambda *_: _start(program, paths))
        items.append(compute)

        if len(files) == 1 and files[0].get_mime_type() in HASH_LIST_TYPES:
            check = Nautilus.MenuItem(name="Velquist::check", label=LABELS["check"][language])
            check.connect("activate", lambda *_: _start(program, paths))
            items.append(check)
        return items

    def get_background_items(self, *args):
        return []
