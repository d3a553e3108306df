#!/usr/bin/env python3
"""Where a timed steady frame's time goes, from a perf profile of
steady_profile: the samples taken inside the timed calls alone (the detector
called from CameraFeed::timed; the untimed frames, the floor and the eviction
left out), as a tree of the calls beneath steadyDetectorFrame, inlined ones
included, each node's share of the timed samples; then each function's share
wherever it is called from (a sample counted once a function).

  perf record -k mono --call-graph dwarf,32768 -F 20000 -e cpu-clock -o p.data -- \\
      taskset -c 3 build/bench/steady_profile still 1920x1080 nv21 20000
  perf script -i p.data -F ip,sym --inline | python3 bench/steady_phases.py [MIN_PERCENT]

cpu-clock samples time, memory stalls included; no hardware counters needed.
A sample whose stack does not unwind to the timed call is left out, so the
stack copy must reach past the comparison's scratch on the stack (32 KiB).
"""
import re
import sys

ROOT = "steadyDetectorFrame"
TIMED = "CameraFeed::timed"


def name(frame):
    frame = frame.replace(" (inlined)", "")
    frame = re.sub(r"^\s*[0-9a-f]+\s+", "", frame)
    for noise in ("(anonymous namespace)::", "qm::steady::", "qm::"):
        frame = frame.replace(noise, "")
    return frame.strip() or "?"


def samples(lines):
    stack = []
    for line in lines:
        if line.strip():
            stack.append(line)
        elif stack:
            yield stack
            stack = []
    if stack:
        yield stack


def main():
    min_percent = float(sys.argv[1]) if len(sys.argv) > 1 else 1.0
    tree = {}
    flat = {}
    total = 0
    for stack in samples(sys.stdin):
        frames = [name(f) for f in stack if re.match(r"^\s*[0-9a-f]+\s", f)]
        if ROOT not in frames or not any(TIMED in f for f in frames):
            continue
        # Innermost first: the path from the root down.
        path = tuple(reversed(frames[: frames.index(ROOT)]))
        total += 1
        for f in set(path):
            flat[f] = flat.get(f, 0) + 1
        for depth in range(len(path) + 1):
            key = path[:depth]
            tree[key] = tree.get(key, 0) + 1
    if not total:
        sys.exit("no samples inside timed calls")
    print(f"{total} samples in timed calls; share of them, inclusive")

    def show(key, depth):
        children = sorted(
            (k for k in tree if len(k) == len(key) + 1 and k[: len(key)] == key),
            key=lambda k: -tree[k],
        )
        for k in children:
            share = 100.0 * tree[k] / total
            if share < min_percent:
                continue
            print(f"{share:6.1f} %  {'  ' * depth}{k[-1]}")
            show(k, depth + 1)

    show((), 0)
    print("\nwherever called from")
    for f, n in sorted(flat.items(), key=lambda kv: -kv[1]):
        if 100.0 * n / total >= min_percent:
            print(f"{100.0 * n / total:6.1f} %  {f}")


if __name__ == "__main__":
    main()
