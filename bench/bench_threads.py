#!/usr/bin/env python3
"""Hashing on several threads, measured against what bounds it, all in the same run.

Tree: many small files (default 200,000 of 1 to 8 KiB, 1,000 to a folder), page-cached, MD5:
  - velquist /BGRUN at --threads=0 (one per processor) and --threads=1;
  - the floor: velquist_bench_read_floor opening, reading and closing every file of the same
    list once on one thread;
  - find . -type f -print0 | xargs -0 -P2 -n 2000 md5sum, and rhash -r --md5.
Large file: one page-cached file (default 1 GiB) with all eleven algorithms at --threads=1 and
--threads=2, and with MD5 alone at --threads=1 and at one thread per processor.

Every command runs once untimed (to fill the page cache and the program's own caches), then the
commands of a comparison run in turns for --runs rounds, and each figure is the median of its
rounds' wall times. Ratios are between figures of the same run.

Needs rhash (scripts/deps.sh bench), a built velquist and velquist_bench_read_floor (Release:
cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release).
"""

import argparse
import os
import random
import resource
import shutil
import statistics
import subprocess
import sys
import time

ALL = ["CRC16", "CRC32", "MD5", "SHA1", "SHA256", "SHA384", "SHA512", "RIPEMD128", "RIPEMD160",
       "RIPEMD256", "RIPEMD320"]


def repository_root():
    return os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def find_built(given, build, relative):
    path = given or os.path.join(repository_root(), build, relative)
    if not (os.path.isfile(path) and os.access(path, os.X_OK)):
        sys.exit(f"{path} not found; build it first or name it")
    return os.path.abspath(path)


def write_small_tree(root, count):
    generator = random.Random(14)
    for i in range(count):
        folder = os.path.join(root, f"d{i // 1000:04d}")
        if i % 1000 == 0:
            os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"f{i:07d}"), "wb") as out:
            out.write(generator.randbytes(generator.randint(1024, 8192)))


def write_large_file(path, size):
    block = random.Random(15).randbytes(1 << 20)
    with open(path, "wb") as out:
        for offset in range(0, size, 1 << 20):
            out.write(offset.to_bytes(8, "little") + block[8:])


def timed(command, cwd):
    """Wall seconds and processor seconds (user + system of the command and its children)."""
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    started = time.perf_counter()
    subprocess.run(command, cwd=cwd, shell=isinstance(command, str), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wall = time.perf_counter() - started
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
    return wall, cpu


def compare(label, commands, runs, cwd):
    """Runs the (name, command) pairs in turns; returns {name: median wall seconds}.

    The processor time is printed beside the wall time: on a machine that other work keeps
    busy, the wall times of parallel runs say little, and the processor time says what a run
    costs."""
    for _, command in commands:
        timed(command, cwd)
    walls = {name: [] for name, _ in commands}
    cpus = {name: [] for name, _ in commands}
    for round_number in range(runs):
        order = commands if round_number % 2 == 0 else list(reversed(commands))
        for name, command in order:
            wall, cpu = timed(command, cwd)
            walls[name].append(wall)
            cpus[name].append(cpu)
    medians = {name: statistics.median(values) for name, values in walls.items()}
    print(f"\n{label}  (median wall s, median processor s)")
    for name, _ in commands:
        print(f"  {name:44s} {medians[name]:8.3f} {statistics.median(cpus[name]):8.3f}")
    return medians


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--velquist", help="the program (default build-rel/src/ui/velquist)")
    parser.add_argument("--floor", help="velquist_bench_read_floor (default in build-rel/bench)")
    parser.add_argument("--build", default="build-rel", help="build folder to take both from")
    parser.add_argument("--dir", default=None, help="scratch folder (default BUILD/bench-threads)")
    parser.add_argument("--files", type=int, default=200000)
    parser.add_argument("--size-mib", type=int, default=1024)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--only", choices=["tree", "large"], default=None)
    arguments = parser.parse_args()

    velquist = find_built(arguments.velquist, arguments.build, "src/ui/velquist")
    floor = find_built(arguments.floor, arguments.build, "bench/velquist_bench_read_floor")
    scratch = os.path.abspath(arguments.dir or os.path.join(repository_root(), arguments.build,
                                                            "bench-threads"))
    os.makedirs(scratch, exist_ok=True)
    # A private copy with an empty settings file beside it: the user's settings stay out.
    program = os.path.join(scratch, "velquist")
    shutil.copy2(velquist, program)
    open(os.path.join(scratch, "velquist.ini"), "w").close()
    processors = len(os.sched_getaffinity(0))
    model = "unknown"
    with open("/proc/cpuinfo") as cpuinfo:
        for line in cpuinfo:
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    print(f"{model}, {processors} processors available, load average "
          f"{os.getloadavg()[0]:.1f}")

    if arguments.only in (None, "tree"):
        tree = f"tree{arguments.files}"
        if not os.path.isdir(os.path.join(scratch, tree)):
            print(f"writing {arguments.files} files ...")
            write_small_tree(os.path.join(scratch, tree), arguments.files)
        listing = os.path.join(scratch, f"{tree}.list")
        with open(listing, "wb") as out:
            subprocess.run(["find", tree, "-type", "f", "-print0"], cwd=scratch, stdout=out,
                           check=True)
        ours = [program, "/BGRUN", "/MD5", "/TCRC", "/SUBFOLDER", "/OUT:out/tree.txt"]
        times = compare(f"{arguments.files} files of 1-8 KiB, MD5, page-cached", [
            ("velquist --threads=0", ours + ["--threads=0", tree]),
            ("velquist --threads=1", ours + ["--threads=1", tree]),
            ("floor: open+read+close on one thread", [floor, listing]),
            ("xargs -P2 -n 2000 md5sum",
             f"cd {tree} && find . -type f -print0 | xargs -0 -P2 -n 2000 md5sum"),
            ("rhash -r --md5", ["rhash", "-r", "--md5", tree]),
        ], arguments.runs, scratch)
        best = times["velquist --threads=0"]
        print(f"  velquist / floor        {best / times['floor: open+read+close on one thread']:.2f}"
              "  (goal <= 1.3)")
        print(f"  velquist / xargs md5sum {best / times['xargs -P2 -n 2000 md5sum']:.2f}")
        print(f"  velquist / rhash -r     {best / times['rhash -r --md5']:.2f}")
        print(f"  threads=1 / threads=0   {times['velquist --threads=1'] / best:.2f}")

    if arguments.only in (None, "large"):
        large = os.path.join(scratch, f"large{arguments.size_mib}.bin")
        if not os.path.isfile(large) or os.path.getsize(large) != arguments.size_mib << 20:
            write_large_file(large, arguments.size_mib << 20)
        name = os.path.basename(large)
        every = [program, "/BGRUN", "/TCRC", "/OUT:out/large.txt"] + ["/" + a for a in ALL]
        times = compare(f"one {arguments.size_mib} MiB file, all eleven algorithms", [
            ("--threads=1", every + ["--threads=1", name]),
            ("--threads=2", every + ["--threads=2", name]),
        ], arguments.runs, scratch)
        print(f"  speed-up 1 -> 2 threads {times['--threads=1'] / times['--threads=2']:.2f}"
              "  (goal >= 1.8)")
        md5 = [program, "/BGRUN", "/TCRC", "/MD5", "/OUT:out/large.txt"]
        times = compare(f"one {arguments.size_mib} MiB file, MD5 alone", [
            ("--threads=1", md5 + ["--threads=1", name]),
            ("--threads=0", md5 + ["--threads=0", name]),
        ], arguments.runs, scratch)
        print(f"  threads=0 rate / threads=1 rate {times['--threads=1'] / times['--threads=0']:.3f}"
              "  (goal >= 0.98)")


if __name__ == "__main__":
    main()
