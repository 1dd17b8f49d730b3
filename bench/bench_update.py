#!/usr/bin/env python3
"""Time and memory of bringing a list up to date, and bytes read by a continued job.

Update: on the tree of bench_million.py (default 1,000,000 files; its own copy, build/bench-update)
with a Format 2 list made of it, 1,000 files are changed (new content and time), 1,000 added and
1,000 removed, and these are timed by the wall clock (medians of --runs, after an untimed pass
that fills the page cache):

  velquist /UPDATE:tree.alst              (the list put back as it was before each run)
  find tree -printf '%s %T@\\n'            (a walk that only takes each file's size and time)
  rhash -r -u rhash.md5 tree              (rhash's list of the tree before the changes, put
                                           back before each run; rhash only adds new files)

The update must take at most 1.5 times the walk and less than rhash, and hold at most 400 bytes
per file beyond the path texts: (peak - peak of the same update over a one-file folder - path
texts of the files and of the list's names) / files.

Continue: a job over the first --continue-files files of another tree (default 200,000) is
killed with SIGKILL once its journal holds half of them, then run again; the bytes each run
read (rchar of /proc/PID/io, read before the child is reaped) are compared with an
uninterrupted run, less the journal the continued run read.

Needs rhash (a benchmark reference only) and a built velquist.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_million import find_velquist, make_tree, relative_name, repository_root, run  # noqa

CHANGES = 1000
WALK_RATIO_LIMIT = 1.5
UPDATE_LIMIT = 400  # bytes per file beyond the path texts


def change_tree(tree, count):
    """Puts the tree into its changed state (idempotent): the first CHANGES files rewritten, the
    last CHANGES removed, CHANGES new files in a folder of their own."""
    later = time.time() + 10
    for index in range(CHANGES):
        path = os.path.join(tree, relative_name(index))
        with open(path, "w") as out:
            out.write("changed %d\n" % index)
        os.utime(path, (later, later))
    for index in range(count - CHANGES, count):
        path = os.path.join(tree, relative_name(index))
        if os.path.exists(path):
            os.remove(path)
    added = os.path.join(tree, "new")
    os.makedirs(added, exist_ok=True)
    for index in range(CHANGES):
        with open(os.path.join(added, "n%07d.txt" % index), "w") as out:
            out.write("new %d\n" % index)


def read_io(argv, cwd, env):
    """Exit status and rchar of one child."""
    child = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    os.waitid(os.P_PID, child.pid, os.WEXITED | os.WNOWAIT)
    with open(f"/proc/{child.pid}/io") as stream:
        rchar = int(next(l for l in stream if l.startswith("rchar:")).split()[1])
    errors = child.stderr.read().decode(errors="replace")
    child.wait()
    return child.returncode, rchar, errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--velquist")
    parser.add_argument("--dir", help="scratch folder (default: build/bench-update)")
    parser.add_argument("--files", type=int, default=1000000)
    parser.add_argument("--continue-files", type=int, default=200000)
    parser.add_argument("--runs", type=int, default=3)
    arguments = parser.parse_args()
    if shutil.which("rhash") is None:
        sys.exit("rhash is missing: run scripts/deps.sh bench")
    velquist = find_velquist(arguments.velquist)
    scratch = os.path.abspath(arguments.dir or os.path.join(repository_root(), "build",
                                                            "bench-update"))
    tree = os.path.join(scratch, "tree")
    base = os.path.join(scratch, "base")
    os.makedirs(scratch, exist_ok=True)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(scratch, "config"), LC_ALL="C.UTF-8")
    os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)
    n = arguments.files

    # The lists of the tree before the changes, kept aside and put back before every run.
    fresh = not os.path.exists(os.path.join(scratch, "orig.alst"))
    if fresh:
        shutil.rmtree(tree, ignore_errors=True)
        with open(tree + ".complete", "w") as stream:
            stream.write("0")
    make_tree(tree, n)
    make_tree(base, 1)
    if fresh:
        for argv in ([velquist, "/BGRUN", "/MD5", "/TALST", "/SUBFOLDER", "/OUT:tree.alst", tree],
                     [velquist, "/BGRUN", "/MD5", "/TALST", "/SUBFOLDER", "/OUT:base.alst", base],
                     ["rhash", "-r", "--md5", "-o", "rhash.md5", "tree"]):
            subprocess.run(argv, cwd=scratch, env=env, check=True, stdout=subprocess.DEVNULL)
        shutil.copy2(os.path.join(scratch, "tree.alst"), os.path.join(scratch, "orig.alst"))
        shutil.copy2(os.path.join(scratch, "base.alst"), os.path.join(scratch, "orig-base.alst"))
        shutil.copy2(os.path.join(scratch, "rhash.md5"), os.path.join(scratch, "orig-rhash.md5"))
    change_tree(tree, n)

    def restore():
        shutil.copy2(os.path.join(scratch, "orig.alst"), os.path.join(scratch, "tree.alst"))
        shutil.copy2(os.path.join(scratch, "orig-base.alst"), os.path.join(scratch, "base.alst"))
        shutil.copy2(os.path.join(scratch, "orig-rhash.md5"), os.path.join(scratch, "rhash.md5"))

    commands = [
        ("velquist update", [velquist, "/UPDATE:tree.alst"]),
        ("find walk", ["find", "tree", "-printf", "%s %T@\\n"]),
        ("rhash -r -u", ["rhash", "-r", "-u", "rhash.md5", "tree"]),
        ("velquist update, base", [velquist, "/UPDATE:base.alst"]),
    ]
    samples = {name: [] for name, _ in commands}
    for round_index in range(arguments.runs + 1):
        for name, argv in commands:
            restore()
            seconds, peak, status, errors = run(argv, scratch, env)
            if status != 0:
                sys.exit(f"{name} failed with status {status}:\n{errors[-2000:]}")
            if round_index > 0:
                samples[name].append((seconds, peak))
    seconds = {k: statistics.median(s for s, _ in v) for k, v in samples.items()}
    peaks = {k: statistics.median(p for _, p in v) for k, v in samples.items()}
    names = sum(len(relative_name(i)) + 1 for i in range(n))
    paths = names + n * (len(tree) + 1)
    per_file = (peaks["velquist update"] - peaks["velquist update, base"] - paths - names) / n
    walk_ratio = seconds["velquist update"] / seconds["find walk"]
    rhash_ratio = seconds["velquist update"] / seconds["rhash -r -u"]
    print(f"{n:,} files, {CHANGES:,} changed, added and removed each, MD5 Format 2 list, "
          f"median of {arguments.runs} runs")
    print()
    print("| command | median s | median peak MB |")
    print("|---|---|---|")
    for name, _ in commands:
        print(f"| {name} | {seconds[name]:.2f} | {peaks[name] / 1e6:.1f} |")
    print()
    failures = 0
    for text, value, limit in (("update / walk", walk_ratio, WALK_RATIO_LIMIT),
                               ("update / rhash -r -u", rhash_ratio, 1.0),
                               ("bytes per file beyond paths", per_file, UPDATE_LIMIT)):
        ok = value <= limit
        failures += 0 if ok else 1
        print(f"{text}: {value:.3f} (limit {limit}) {'PASS' if ok else 'FAIL'}")

    # Continuing an interrupted job.
    count = arguments.continue_files
    half_tree = os.path.join(scratch, "half")
    make_tree(half_tree, count)
    # One thread, so that the kill lands near the half.
    job = [velquist, "/BGRUN", "/MD5", "/TCRC", "/SUBFOLDER", "--threads=1", "/OUT:half.md5",
           half_tree]
    journal = os.path.join(scratch, ".half.md5.journal")
    status, whole, errors = read_io(job, scratch, env)
    if status != 0:
        sys.exit(f"the uninterrupted job failed:\n{errors[-2000:]}")
    record = 4 + 60 + len(half_tree) + 1 + len(relative_name(0)) + 16 + 4
    child = subprocess.Popen(job + ["--restart"], cwd=scratch, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while child.poll() is None:
        if os.path.exists(journal) and os.path.getsize(journal) >= count // 2 * record:
            child.send_signal(signal.SIGKILL)
            break
        time.sleep(0.01)
    child.wait()
    journal_bytes = os.path.getsize(journal) if os.path.exists(journal) else 0
    status, continued, errors = read_io(job, scratch, env)
    if status != 0:
        sys.exit(f"the continued job failed:\n{errors[-2000:]}")
    said = next((l for l in errors.splitlines() if "continued:" in l), "(no continued line)")
    print()
    print(f"continue, {count:,} files: uninterrupted read {whole:,} bytes; continued read "
          f"{continued:,} bytes, of them {journal_bytes:,} the journal; {said.strip()}")
    files_read = continued - journal_bytes
    print(f"bytes read by the continued job besides its journal / uninterrupted: "
          f"{files_read / whole:.3f}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
