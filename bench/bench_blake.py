#!/usr/bin/env python3
"""Whole-process timings of BLAKE2b and BLAKE3 over one large page-cached file, next to b2sum and b3sum.

Until the program's command line offers these algorithms, velquist_bench_file_digest stands in
for it: it reads the file in 64 KiB pieces and feeds Update, as the engine feeds every
algorithm, or (BLAKE3 with --threads N) reads 8 MiB pieces and hands each to UpdateParallel.
Compared, each in one hyperfine call repeated for several rounds in alternating order:

  BLAKE3, one thread:   ours                     against  b3sum --num-threads 1 (file
                                                           mapped; and reading stdin)
  BLAKE3, all threads:  ours --threads <cores>   against  b3sum (its default threads)
  BLAKE2b:              ours                     against  b2sum

Reported per comparison: the median over the rounds of each command's median wall time, the
best single round, and our median against the tool's. Needs hyperfine and b3sum (scripts/deps.sh
bench) and a built velquist_bench_file_digest.
"""

import argparse
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from bench_cli import hyperfine, page_in, repository_root, shell_quote, write_random_file  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--driver", help="velquist_bench_file_digest (default: build/bench/...)")
    parser.add_argument("--dir", help="scratch folder (default: build/bench-blake)")
    parser.add_argument("--size-mib", type=int, default=1024, help="size of the file")
    parser.add_argument("--rounds", type=int, default=5, help="hyperfine calls per comparison")
    parser.add_argument("--runs", type=int, default=3, help="runs per command in one call")
    arguments = parser.parse_args()

    driver = arguments.driver or os.path.join(repository_root(), "build", "bench",
                                              "velquist_bench_file_digest")
    if not os.access(driver, os.X_OK):
        sys.exit(f"{driver} not found; build it first (scripts/build.sh --target "
                 "velquist_bench_file_digest)")
    scratch = arguments.dir or os.path.join(repository_root(), "build", "bench-blake")
    os.makedirs(scratch, exist_ok=True)
    path = os.path.join(scratch, f"large-{arguments.size_mib}m.bin")
    size = arguments.size_mib << 20
    if not os.path.exists(path) or os.path.getsize(path) != size:
        write_random_file(path, size)
    page_in(path)

    cores = os.cpu_count() or 1
    ours = shell_quote(driver)
    file = shell_quote(path)
    comparisons = [
        ("BLAKE3, one thread", f"{ours} blake3 {file}", f"b3sum --num-threads 1 {file}"),
        # b3sum maps a named file; from standard input it reads, as we do, which shows how much
        # of the first comparison is the cost of mapping on this machine.
        ("BLAKE3, 1 th., stdin", f"{ours} blake3 {file}", f"b3sum --num-threads 1 < {file}"),
        (f"BLAKE3, {cores} threads", f"{ours} blake3 {file} --threads {cores}", f"b3sum {file}"),
        ("BLAKE2b-512", f"{ours} blake2b {file}", f"b2sum {file}"),
    ]
    # Both sides must agree before anything is timed.
    for label, mine, theirs in comparisons:
        outputs = [subprocess.run(command, shell=True, check=True, capture_output=True,
                                  text=True).stdout.split()[0] for command in (mine, theirs)]
        if outputs[0] != outputs[1]:
            sys.exit(f"{label}: digests differ: {outputs[0]} against {outputs[1]}")

    with open("/proc/cpuinfo") as stream:
        model = next((line.split(":", 1)[1].strip() for line in stream
                      if line.startswith("model name")), "unknown")
    print(f"cpu: {model}; {cores} online; file {arguments.size_mib} MiB, page-cached; "
          f"{arguments.rounds} rounds of {arguments.runs} runs")
    print(f"{'comparison':<22} {'ours s':>8} {'tool s':>8} {'best ours':>10} {'best tool':>10}"
          f"  ours/tool")
    for label, mine, theirs in comparisons:
        commands = [("ours", mine), ("tool", theirs)]
        samples = {"ours": [], "tool": []}
        for round_index in range(arguments.rounds):
            ordered = commands if round_index % 2 == 0 else list(reversed(commands))
            for name, seconds in hyperfine(ordered, arguments.runs, 1, scratch).items():
                samples[name].append(seconds)
        median = {name: statistics.median(values) for name, values in samples.items()}
        best = {name: min(values) for name, values in samples.items()}
        print(f"{label:<22} {median['ours']:8.3f} {median['tool']:8.3f} {best['ours']:10.3f} "
              f"{best['tool']:10.3f}  {median['ours'] / median['tool']:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
