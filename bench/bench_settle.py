#!/usr/bin/env python3
"""What the wait for files changed moments ago costs a batch job, in the same run.

A file whose last change (st_ctim) is less than the settle window old when its read would begin
may still be taking a write's data, so its read waits until the change is that old. This
measures, on a tree of many small files (default 200,000 of 1 to 8 KiB, page-cached, MD5):
  - an old tree (every change older than the window): the job with the window in force against
    the same job with the window set to 0 (VELQUIST_SETTLE_MS=0), in turns: the rule's cost
    where it waits for nothing is one clock reading per file;
  - a tree changed just before the job (every file's times set anew, which moves its change
    time, right before the job starts, as a tree made by a copy just before would be): the job
    with the window in force against the old tree's job.

Needs a built velquist (Release: cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release).
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_threads import find_built, write_small_tree  # noqa: E402


def run_job(velquist, tree, output, window):
    environment = dict(os.environ)
    environment.pop("VELQUIST_SETTLE_MS", None)
    if window is not None:
        environment["VELQUIST_SETTLE_MS"] = str(window)
    started = time.perf_counter()
    subprocess.run([velquist, "--bgrun", "--md5", "/TCRC", "/SUBFOLDER", f"/OUT:{output}", tree],
                   check=True, env=environment, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - started


def touch_all(files):
    for path in files:
        os.utime(path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--velquist", help="the program (default build-rel/src/ui/velquist)")
    parser.add_argument("--build", default="build-rel", help="build folder of the defaults")
    parser.add_argument("--files", type=int, default=200000)
    parser.add_argument("--runs", type=int, default=5)
    arguments = parser.parse_args()
    velquist = find_built(arguments.velquist, arguments.build, "src/ui/velquist")

    with tempfile.TemporaryDirectory(prefix="velquist-settle-") as work:
        tree = os.path.join(work, "tree")
        output = os.path.join(work, "out", "list.txt")
        write_small_tree(tree, arguments.files)
        files = [os.path.join(folder, name) for folder, _, names in os.walk(tree)
                 for name in names]
        time.sleep(2.5)  # older than any window: the old tree
        run_job(velquist, tree, output, None)  # fills the page cache

        old, unguarded, fresh = [], [], []
        for round_number in range(arguments.runs):
            pair = [("window", None), ("zero", 0)]
            for name, window in pair if round_number % 2 == 0 else reversed(pair):
                (old if name == "window" else unguarded).append(
                    run_job(velquist, tree, output, window))
        for _ in range(arguments.runs):
            touch_all(files)
            fresh.append(run_job(velquist, tree, output, None))
            time.sleep(2.5)
            old.append(run_job(velquist, tree, output, None))

    best = {name: min(values) for name, values in
            (("old", old), ("zero", unguarded), ("fresh", fresh))}
    median = {name: statistics.median(values) for name, values in
              (("old", old), ("zero", unguarded), ("fresh", fresh))}
    print(f"{arguments.files} files, MD5, page-cached; best and median of each (wall s)")
    print(f"  old tree, window in force       {best['old']:7.3f} {median['old']:7.3f}")
    print(f"  old tree, window 0              {best['zero']:7.3f} {median['zero']:7.3f}")
    print(f"  tree changed just before        {best['fresh']:7.3f} {median['fresh']:7.3f}")
    print(f"  old tree: window / none         {best['old'] / best['zero']:7.3f} "
          f"{median['old'] / median['zero']:7.3f}")
    print(f"  changed just before / old tree  {best['fresh'] / best['old']:7.3f} "
          f"{median['fresh'] / median['old']:7.3f}")


if __name__ == "__main__":
    main()
