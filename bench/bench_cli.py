#!/usr/bin/env python3
"""Whole-process timings of the program without a window, next to other command-line hashers.

Runs `velquist /BGRUN` on one large page-cached file for CRC-32, MD5, SHA-1, SHA-256, SHA-512
and RIPEMD-160, each next to `rhash` and `openssl dgst` with the same algorithm, and on a tree of
many small files next to `rhash -r --md5`. Every timing comes from hyperfine; the commands of one
comparison are measured in the same hyperfine call, and that call is repeated for several rounds
so that a noisy phase of the machine cannot decide a ratio alone. Reported: the median over the
rounds of each command's median wall time, and our time against the faster reference.

Needs hyperfine, rhash and openssl (scripts/deps.sh bench installs them) and a built velquist.
"""

import argparse
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile

ALGORITHMS = [
    # (label, velquist switch, rhash option, openssl digest or None)
    ("CRC-32", "CRC32", "--crc32", None),
    ("MD5", "MD5", "--md5", "md5"),
    ("SHA-1", "SHA1", "--sha1", "sha1"),
    ("SHA-256", "SHA256", "--sha256", "sha256"),
    ("SHA-512", "SHA512", "--sha512", "sha512"),
    ("RIPEMD-160", "RIPEMD160", "--ripemd160", "ripemd160"),
]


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


def write_random_file(path, size):
    chunk = 1 << 20
    generator = random.Random(20261213)
    with open(path, "wb") as out:
        block = generator.randbytes(chunk)
        written = 0
        while written < size:
            # Vary the blocks cheaply so that no layer can deduplicate them.
            piece = block[: min(chunk, size - written)]
            out.write(written.to_bytes(8, "little") + piece[8:])
            written += len(piece)


def write_small_tree(root, count):
    generator = random.Random(7)
    payload = generator.randbytes(8192)
    per_folder = 1000
    for index in range(count):
        folder = os.path.join(root, "d%03d" % (index // per_folder))
        if index % per_folder == 0:
            os.makedirs(folder, exist_ok=True)
        size = generator.randint(1024, 8192)
        with open(os.path.join(folder, "f%06d.bin" % index), "wb") as out:
            out.write(index.to_bytes(4, "little") + payload[4:size])


def page_in(path):
    subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)


def page_in_tree(root):
    for folder, _, files in os.walk(root):
        for name in files:
            with open(os.path.join(folder, name), "rb") as stream:
                stream.read()


def hyperfine(commands, runs, warmup, scratch):
    """Median wall time in seconds of each named command, from one hyperfine call."""
    export = os.path.join(scratch, "hyperfine.json")
    argv = ["hyperfine", "--style", "none", "--runs", str(runs), "--warmup", str(warmup),
            "--export-json", export]
    for name, command in commands:
        argv += ["--command-name", name, command]
    subprocess.run(argv, check=True, stdout=subprocess.DEVNULL)
    with open(export) as stream:
        results = json.load(stream)["results"]
    return {result["command"]: result["median"] for result in results}


def shell_quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--velquist", help="the program to measure (default: build/src/ui/velquist)")
    parser.add_argument("--dir", help="scratch folder (default: build/bench-cli)")
    parser.add_argument("--size-mib", type=int, default=1024, help="size of the large file")
    parser.add_argument("--files", type=int, default=200000, help="files in the small-file tree")
    parser.add_argument("--rounds", type=int, default=3, help="hyperfine calls per comparison")
    parser.add_argument("--runs", type=int, default=5, help="runs per command in one call")
    parser.add_argument("--only", choices=["large", "small"], help="run one of the two parts")
    parser.add_argument("--keep", action="store_true", help="keep the scratch files")
    arguments = parser.parse_args()

    for tool in ("hyperfine", "rhash", "openssl"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is missing: run scripts/deps.sh bench")
    velquist = find_velquist(arguments.velquist)
    base = arguments.dir or os.path.join(repository_root(), "build", "bench-cli")
    os.makedirs(base, exist_ok=True)
    scratch = tempfile.mkdtemp(prefix="run-", dir=base)
    # The settings file lives beside the executable: a private copy keeps the user's settings
    # out of the measurement and the measurement out of the user's settings.
    program = os.path.join(scratch, "velquist")
    shutil.copy2(velquist, program)
    output = os.path.join(scratch, "out")
    os.makedirs(output)

    rows = []
    failures = 0
    try:
        if arguments.only in (None, "large"):
            large = os.path.join(scratch, "large.bin")
            print(f"writing a {arguments.size_mib} MiB file ...", file=sys.stderr)
            write_random_file(large, arguments.size_mib << 20)
            page_in(large)
            size = os.path.getsize(large)
            for label, switch, rhash_option, openssl_digest in ALGORITHMS:
                commands = [("velquist", f"{program} /BGRUN /{switch} /TCRC "
                                         f"/OUT:{shell_quote(output + '/large.txt')} "
                                         f"{shell_quote(large)}"),
                            ("rhash", f"rhash {rhash_option} {shell_quote(large)}")]
                if openssl_digest:
                    commands.append(("openssl", f"openssl dgst -{openssl_digest} "
                                                f"{shell_quote(large)}"))
                rows.append(measure(label, commands, size, arguments, scratch))
        if arguments.only in (None, "small"):
            tree = os.path.join(scratch, "tree")
            print(f"writing {arguments.files} small files ...", file=sys.stderr)
            write_small_tree(tree, arguments.files)
            page_in_tree(tree)
            size = sum(os.path.getsize(os.path.join(folder, name))
                       for folder, _, files in os.walk(tree) for name in files)
            commands = [("velquist", f"{program} /BGRUN /MD5 /TCRC /SUBFOLDER "
                                     f"/OUT:{shell_quote(output + '/tree.txt')} "
                                     f"{shell_quote(tree)}"),
                        ("rhash", f"rhash -r --md5 {shell_quote(tree)}")]
            rows.append(measure(f"MD5, {arguments.files:,} files", commands, size, arguments,
                                scratch))
    finally:
        if not arguments.keep:
            shutil.rmtree(scratch, ignore_errors=True)

    print("| job | velquist s | MB/s | rhash s | openssl s | velquist / faster reference "
          "(time) | not slower |")
    print("|---|---|---|---|---|---|---|")
    for label, times, size in rows:
        ours = times["velquist"]
        references = [times[name] for name in ("rhash", "openssl") if name in times]
        best = min(references)
        ok = ours <= best
        failures += 0 if ok else 1
        openssl_text = f"{times['openssl']:.3f}" if "openssl" in times else "-"
        print(f"| {label} | {ours:.3f} | {size / ours / 1e6:,.0f} | {times['rhash']:.3f} | "
              f"{openssl_text} | {ours / best:.3f} | {'PASS' if ok else 'FAIL'} |")
    print(f"(median over {arguments.rounds} hyperfine calls of {arguments.runs} runs each; "
          f"a ratio below 1 means velquist took less time)")
    return 1 if failures else 0


def measure(label, commands, size, arguments, scratch):
    print(f"measuring {label} ...", file=sys.stderr)
    per_command = {name: [] for name, _ in commands}
    for round_index in range(arguments.rounds):
        # Alternate the order so that neither side always runs first in a round.
        ordered = commands if round_index % 2 == 0 else list(reversed(commands))
        medians = hyperfine(ordered, arguments.runs, 1, scratch)
        for name, seconds in medians.items():
            per_command[name].append(seconds)
    times = {name: statistics.median(values) for name, values in per_command.items()}
    return label, times, size


if __name__ == "__main__":
    sys.exit(main())
