#!/usr/bin/env python3
"""Time and peak memory of hashing and checking a million small files, next to rhash.

Makes N small files (default 1,000,000; a few bytes each, 1,000 to a folder, named like
d123/f0456789.txt) in a scratch folder and measures, by the wall clock and by the child's peak
resident memory (ru_maxrss from wait4):

  velquist /BGRUN /MD5 /TCRC /SUBFOLDER /OUT:tree.md5 tree     (hashing, one list)
  rhash -r --md5 -o rhash.md5 tree                            (the reference)
  velquist /CHECK:tree.md5                                    (checking its own list)
  rhash -c rhash.md5                                          (checking rhash's list)

and the two velquist runs once more over a folder of one file, the program's own baseline (a
job over an empty folder writes no list, so one file stands in for none). Every
command runs --runs times (default 3) in turns, after one untimed pass that fills the page cache;
the table gives the medians. Memory per file is

  (peak of the run - peak of the same run over the one-file folder - path texts) / files

where the path texts count once per list the run holds: the hashing job holds each file's path
(the tree's folder and the relative name); the check holds those paths and the list's relative
names as well. Each text counts its bytes plus one for its terminating NUL.

Needs rhash (a benchmark reference only) and a built velquist.
"""

import argparse
import contextlib
import os
import shutil
import statistics
import subprocess
import sys
import time

PER_FOLDER = 1000
HASHING_LIMIT = 200  # bytes per file for hashing with one algorithm
CHECKING_LIMIT = 400  # bytes per file for a check: the list's entries and the files' entries


def repository_root():
    return os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def find_velquist(given):
    candidates = [given] if given else [
        os.path.join(repository_root(), "build", "src", "ui", "velquist"),
        os.path.join(repository_root(), "build", "velquist"),
    ]
    for path in candidates:
        if path and os.path.isfile(path) and os.access(path, os.X_OK):
            return os.path.abspath(path)
    sys.exit("velquist not found; build it first (scripts/build.sh) or pass --velquist PATH")


def relative_name(index):
    return "d%03d/f%07d.txt" % (index // PER_FOLDER, index)


def make_tree(root, count):
    """Writes the tree unless a finished one of the same size is already there."""
    # The marker lies beside the tree, never in it.
    marker = root + ".complete"
    try:
        with open(marker) as stream:
            if int(stream.read()) == count:
                return
    except (OSError, ValueError):
        pass
    shutil.rmtree(root, ignore_errors=True)
    with contextlib.suppress(FileNotFoundError):
        os.remove(marker)
    os.makedirs(root)
    print(f"writing {count:,} files ...", file=sys.stderr)
    for index in range(count):
        name = relative_name(index)
        if index % PER_FOLDER == 0:
            os.makedirs(os.path.join(root, name.split("/")[0]))
        with open(os.path.join(root, name), "w") as out:
            out.write("%d\n" % index)
    with open(marker, "w") as stream:
        stream.write(str(count))


def run(argv, cwd, env):
    """Wall seconds, peak resident bytes and exit status of one child."""
    started = time.monotonic()
    child = subprocess.Popen(argv, cwd=cwd, env=env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
    # wait4 gives this child's own usage, not the sum over all children so far.
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - started
    child.returncode = os.waitstatus_to_exitcode(status)
    errors = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    return seconds, usage.ru_maxrss * 1024, child.returncode, errors


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--velquist", help="the program to measure (default: build/src/ui/velquist)")
    parser.add_argument("--dir", help="scratch folder (default: build/bench-million); a tree of "
                                      "the same size found there is used again")
    parser.add_argument("--files", type=int, default=1000000, help="files in the tree")
    parser.add_argument("--runs", type=int, default=3, help="measured runs per command")
    arguments = parser.parse_args()

    if shutil.which("rhash") is None:
        sys.exit("rhash is missing: run scripts/deps.sh bench")
    velquist = find_velquist(arguments.velquist)
    scratch = os.path.abspath(arguments.dir or os.path.join(repository_root(), "build",
                                                            "bench-million"))
    tree = os.path.join(scratch, "tree")
    base = os.path.join(scratch, "base")
    os.makedirs(scratch, exist_ok=True)
    make_tree(tree, arguments.files)
    make_tree(base, 1)

    # A private settings folder keeps the user's settings out of the measurement.
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(scratch, "config"), LC_ALL="C.UTF-8")
    os.makedirs(env["XDG_CONFIG_HOME"], exist_ok=True)

    def hashing(folder):
        return [velquist, "/BGRUN", "/MD5", "/TCRC", "/SUBFOLDER",
                "/OUT:" + folder + ".md5", folder]

    commands = [
        # (name, argv, exit statuses that count as success)
        ("velquist hash", hashing(tree), (0,)),
        ("rhash -r", ["rhash", "-r", "--md5", "-o", "rhash.md5", "tree"], (0,)),
        ("velquist check", [velquist, "/CHECK:" + tree + ".md5"], (0,)),
        ("rhash -c", ["rhash", "-c", "rhash.md5"], (0,)),
        ("velquist hash, base", hashing(base), (0,)),
        ("velquist check, base", [velquist, "/CHECK:" + base + ".md5"], (0,)),
    ]
    samples = {name: [] for name, _, _ in commands}
    # The first pass fills the page cache and writes the lists the checks read; it is not timed.
    for round_index in range(arguments.runs + 1):
        print(f"{'warming up' if round_index == 0 else f'run {round_index}'} ...",
              file=sys.stderr)
        for name, argv, accepted in commands:
            seconds, peak, status, errors = run(argv, scratch, env)
            if status not in accepted:
                sys.exit(f"{name} failed with status {status}:\n{errors[-2000:]}")
            if round_index > 0:
                samples[name].append((seconds, peak))

    seconds = {name: statistics.median(s for s, _ in values) for name, values in samples.items()}
    peaks = {name: statistics.median(p for _, p in values) for name, values in samples.items()}

    n = arguments.files
    names = sum(len(relative_name(i)) + 1 for i in range(n))
    # The job sees each file as the tree's folder with a slash, then the relative name.
    paths = names + n * (len(tree) + 1)
    per_file = {
        "velquist hash": (peaks["velquist hash"] - peaks["velquist hash, base"] - paths) / n,
        "velquist check": (peaks["velquist check"] - peaks["velquist check, base"] - paths
                           - names) / n,
    }
    limits = {"velquist hash": HASHING_LIMIT, "velquist check": CHECKING_LIMIT}
    references = {"velquist hash": "rhash -r", "velquist check": "rhash -c"}

    print(f"{n:,} files of a few bytes, MD5, median of {arguments.runs} runs each")
    print()
    print("| run | s | peak MB | reference s | reference peak MB | time / reference | "
          "bytes per file beyond paths | limit |")
    print("|---|---|---|---|---|---|---|---|")
    failures = 0
    for name in ("velquist hash", "velquist check"):
        reference = references[name]
        ratio = seconds[name] / seconds[reference]
        # Hashing has no time goal of its own here (bench_cli.py measures it); the check must
        # keep up with the reference.
        ok = per_file[name] <= limits[name] and (ratio <= 1 or name == "velquist hash")
        failures += 0 if ok else 1
        print(f"| {name} | {seconds[name]:.2f} | {peaks[name] / 1e6:.1f} | "
              f"{seconds[reference]:.2f} ({reference}) | {peaks[reference] / 1e6:.1f} | "
              f"{ratio:.3f} | {per_file[name]:.0f} | {limits[name]} "
              f"{'PASS' if ok else 'FAIL'} |")
    print(f"(one-file folder: hash {peaks['velquist hash, base'] / 1e6:.1f} MB, check "
          f"{peaks['velquist check, base'] / 1e6:.1f} MB; path texts {paths / 1e6:.1f} MB, "
          f"relative names {names / 1e6:.1f} MB)")
    print()
    print("| command | median s | median peak MB |")
    print("|---|---|---|")
    for name, _, _ in commands:
        print(f"| {name} | {seconds[name]:.2f} | {peaks[name] / 1e6:.1f} |")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
