#!/usr/bin/env python3
"""Wall and processor time of checking a tree of many empty files, next to rhash -c.

Makes N empty files (default 300,000) in F folders (default 300) in a scratch folder, writes
the lists once, and then times, warm, in interleaved turns (best of --runs, default 5):

  velquist --check=tree.md5          our WinCRC layout, found by walking the tree
  velquist --check=gnu.md5           a GNU list (md5sum's form), each named file opened
  rhash -c rhash.md5                 rhash's own list of the same tree (the reference)

Processor time is the child's user + system time (wait4). The ratios are against rhash in the
same run. Needs rhash (a benchmark reference only) and a built velquist.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def repository_root():
    return os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(command, cwd):
    started = time.monotonic()
    process = subprocess.Popen(command, cwd=cwd, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    _, status, usage = os.wait4(process.pid, 0)
    wall = time.monotonic() - started
    err = process.stderr.read().decode(errors="replace")
    process.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit("%s failed (%d): %s" % (" ".join(command), code, err[:500]))
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_utime, usage.ru_stime


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--files", type=int, default=300000)
    parser.add_argument("--folders", type=int, default=300)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--velquist", default=os.path.join(repository_root(), "build", "src",
                                                            "ui", "velquist"))
    parser.add_argument("--scratch", default=None)
    args = parser.parse_args()
    velquist = os.path.abspath(args.velquist)

    root = tempfile.mkdtemp(prefix="velquist-check-tree-", dir=args.scratch)
    try:
        tree = os.path.join(root, "tree")
        per_folder = args.files // args.folders
        for folder in range(args.folders):
            path = os.path.join(tree, "d%03d" % folder)
            os.makedirs(path)
            for i in range(per_folder):
                open(os.path.join(path, "f%07d" % (folder * per_folder + i)), "wb").close()
        run([velquist, "--bgrun", "--md5", "/TCRC", "/SUBFOLDER", "/OUT:tree.txt", "tree"], root)
        run(["rhash", "-r", "--md5", "-o", "rhash.md5", "tree"], root)
        shutil.copy(os.path.join(root, "rhash.md5"), os.path.join(root, "gnu.md5"))
        commands = {
            "velquist --check=tree.md5 (WinCRC)": [velquist, "--check=tree.md5"],
            "velquist --check=gnu.md5 (GNU)": [velquist, "--check=gnu.md5"],
            "rhash -c rhash.md5": ["rhash", "-c", "--skip-ok", "rhash.md5"],
        }
        for command in commands.values():  # fills the page cache
            run(command, root)
        best = {name: None for name in commands}
        for _ in range(args.runs):
            for name, command in commands.items():
                figures = run(command, root)
                if best[name] is None or figures[0] < best[name][0]:
                    best[name] = (figures[0], best[name][1] if best[name] else figures[1],
                                  figures[2], figures[3])
                best[name] = (best[name][0], min(best[name][1], figures[1]), best[name][2],
                              best[name][3])
        reference = best["rhash -c rhash.md5"]
        print("%d empty files in %d folders, best of %d interleaved runs, warm" %
              (args.files, args.folders, args.runs))
        print("%-38s %8s %8s %8s %8s" % ("command", "wall s", "cpu s", "wall x", "cpu x"))
        for name, (wall, cpu, _, _) in best.items():
            print("%-38s %8.2f %8.2f %8.2f %8.2f" %
                  (name, wall, cpu, wall / reference[0], cpu / reference[1]))
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
