#!/usr/bin/env python3
"""The deep renderer's figures in docs/deep.md: its rate for each kernel, at 1, 2, 4, 8 and all
usable CPUs' threads at 1024 and 8192 cells (beside an earlier build's, when given), the
exchange's share of the time, and the two exchanges side by side.

    tools/deep_figures.py --after build/render/mosaikon-render \\
        [--before OLD/render/mosaikon-render] [--bench build/bench/mosaikon_deep_bench] \\
        [--runs 5] [--clock-ghz 2.6] [--peer build/bench/peer/mosaikon_sleef_peer]

Whole processes of the renderer with --info (no files), timed by the wall clock; each figure
is the best of --runs runs, the builds' runs alternated, since other work on the machine only
ever slows a run down. Redo them on a quiet machine. The exchange's share needs `perf`
(software clock samples are enough); the modes need the benchmark program. Standard library
only.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

KERNELS = ["baseline", "avx2", "avx512"]
STEPS_PER_THREAD = 200_000_000


def usable_cpus():
    return len(os.sched_getaffinity(0))


def nominal_clock_ghz():
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("cpu MHz"):
                    return float(line.split(":")[1]) / 1000.0
    except OSError:
        pass
    return None


def render_args(cells, threads, steps):
    return ["--deep", "--seed", "0", "--cells", str(cells), "--threads", str(threads),
            "--iterations", str(steps), "--info"]


def timed_rate(program, cells, threads, kernel=None):
    """Recorded steps a second of one whole run, or None when the run fails."""
    steps = STEPS_PER_THREAD * threads
    env = dict(os.environ)
    env.pop("MOSAIKON_KERNEL", None)
    if kernel:
        env["MOSAIKON_KERNEL"] = kernel
    start = time.perf_counter()
    done = subprocess.run([program] + render_args(cells, threads, steps), env=env,
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    took = time.perf_counter() - start
    if done.returncode != 0:
        return None
    return steps / took


def best_rates(programs, cells, threads, runs, kernel=None):
    """The best rate of each program over `runs` alternated runs."""
    best = [0.0] * len(programs)
    for _ in range(runs):
        for k, program in enumerate(programs):
            rate = timed_rate(program, cells, threads, kernel)
            if rate is None:
                best[k] = None
            elif best[k] is not None:
                best[k] = max(best[k], rate)
    return best


def mega(rate):
    return "-" if rate is None else f"{rate / 1e6:.0f}"


def kernels_table(after, runs, clock):
    print("## Kernels: one thread, 1024 cells\n")
    print("| kernel | M steps/s | cycles a step at %s GHz | / baseline |" % (
        f"{clock:.2f}" if clock else "?"))
    print("|---|---|---|---|")
    rates = {}
    for _ in range(runs):
        for kernel in KERNELS:
            rate = timed_rate(after, 1024, 1, kernel)
            if rate is not None:
                rates[kernel] = max(rates.get(kernel, 0.0), rate)
    for kernel in KERNELS:
        rate = rates.get(kernel)
        if rate is None:
            print(f"| {kernel} | this processor cannot run it | | |")
            continue
        cycles = f"{clock * 1e9 / rate:.1f}" if clock else "-"
        print(f"| {kernel} | {mega(rate)} | {cycles} | {rate / rates['baseline']:.2f} |")
    print()


def rates_table(after, before, runs, threads_list):
    programs = [p for p in (before, after) if p]
    print("## The renderer's rate (M recorded steps a second)\n")
    head = "| cells | threads |" + (" before | after | after / before |" if before else " rate |")
    print(head + " / (threads x 1 thread) |")
    print("|---|---|" + ("---|---|---|" if before else "---|") + "---|")
    for cells in (1024, 8192):
        one = None
        for threads in threads_list:
            rates = best_rates(programs, cells, threads, runs)
            if threads == 1:
                one = rates[-1]
            scale = "-" if not one or rates[-1] is None else f"{rates[-1] / (threads * one):.2f}"
            if before:
                ratio = "-" if None in rates else f"{rates[1] / rates[0]:.2f}"
                print(f"| {cells} | {threads} | {mega(rates[0])} | {mega(rates[1])} | {ratio} |"
                      f" {scale} |")
            else:
                print(f"| {cells} | {threads} | {mega(rates[0])} | {scale} |")
    print()


def exchange_share(after, threads):
    """The share of the clock samples spent in the exchange, at each grid size, all threads."""
    if shutil.which("perf") is None:
        print("## The exchange's share: `perf` is not installed\n")
        return
    print(f"## The exchange's share of the samples, {threads} threads\n")
    print("| cells | exchange % |")
    print("|---|---|")
    for cells in (1024, 8192):
        with tempfile.TemporaryDirectory() as scratch:
            data = os.path.join(scratch, "perf.data")
            recorded = subprocess.run(
                ["perf", "record", "-e", "cpu-clock", "-F", "499", "-q", "-o", data, after] +
                render_args(cells, threads, STEPS_PER_THREAD * threads),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if recorded.returncode != 0:
                print(f"| {cells} | perf record failed |")
                continue
            report = subprocess.run(["perf", "report", "-i", data, "--stdio", "--no-children",
                                     "--sort", "symbol"], capture_output=True, text=True)
        share = 0.0
        for line in report.stdout.splitlines():
            m = re.match(r"\s*([0-9.]+)%\s+\[\.\]\s+(.*)", line)
            if m and "CellExchange" in m.group(2):
                share += float(m.group(1))
        print(f"| {cells} | {share:.1f} |")
    print()


def exchange_modes(bench):
    print("## Private grids beside bands, every usable CPU (best of the repetitions)\n")
    done = subprocess.run([bench, "--benchmark_filter=BM_DeepExchangeModes",
                           "--benchmark_format=json"], capture_output=True, text=True)
    import json
    results = json.loads(done.stdout)["benchmarks"]
    best = {}
    for r in results:
        if r.get("aggregate_name") != "max":
            continue
        m = re.search(r"cells:(\d+)/bands:(\d)", r["name"])
        best[(int(m.group(1)), int(m.group(2)))] = r["steps/s"]
    print("| cells | private M/s | bands M/s | private / bands |")
    print("|---|---|---|---|")
    for cells in sorted({c for c, _ in best}):
        p, b = best.get((cells, 0)), best.get((cells, 1))
        print(f"| {cells} | {mega(p)} | {mega(b)} | {p / b:.2f} |")
    print()


def peer_table(after, peer, runs, threads_list):
    print("## Against the OpenMP + SLEEF peer (512-bit functions): M steps a second\n")
    print("| cells | threads | peer | MOSAIKON | MOSAIKON / peer |")
    print("|---|---|---|---|---|")
    for cells in (1024, 8192):
        for threads in threads_list:
            best_peer, best_ours = 0.0, 0.0
            for _ in range(runs):
                steps = STEPS_PER_THREAD * threads
                env = dict(os.environ, OMP_NUM_THREADS=str(threads))
                start = time.perf_counter()
                subprocess.run([peer, str(cells), str(steps)], env=env, check=True,
                               stdout=subprocess.DEVNULL)
                best_peer = max(best_peer, steps / (time.perf_counter() - start))
                best_ours = max(best_ours, timed_rate(after, cells, threads) or 0.0)
            print(f"| {cells} | {threads} | {mega(best_peer)} | {mega(best_ours)} |"
                  f" {best_ours / best_peer:.2f} |")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--after", required=True, help="the renderer to measure")
    parser.add_argument("--before", help="an earlier build's renderer, alternated with it")
    parser.add_argument("--bench", help="mosaikon_deep_bench, for the two exchanges")
    parser.add_argument("--peer", help="the OpenMP + SLEEF peer job, when built")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--clock-ghz", type=float, default=None,
                        help="the core clock for cycles a step (default: /proc/cpuinfo's)")
    parser.add_argument("--only", choices=["kernels", "rates", "share", "modes", "peer"])
    args = parser.parse_args()
    clock = args.clock_ghz or nominal_clock_ghz()
    cpus = usable_cpus()
    threads_list = sorted({t for t in (1, 2, 4, 8, cpus) if t <= cpus})
    print(f"{cpus} usable CPUs, best of {args.runs} runs, {time.strftime('%Y-%m-%d %H:%M')}\n")
    if args.only in (None, "kernels"):
        kernels_table(args.after, args.runs, clock)
    if args.only in (None, "rates"):
        rates_table(args.after, args.before, args.runs, threads_list)
    if args.only in (None, "share"):
        exchange_share(args.after, cpus)
    if args.bench and args.only in (None, "modes"):
        exchange_modes(args.bench)
    if args.peer and args.only in (None, "peer"):
        peer_table(args.after, args.peer, args.runs, threads_list)
    return 0


if __name__ == "__main__":
    sys.exit(main())
