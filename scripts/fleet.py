#!/usr/bin/python3
"""md-replay's corpus run on a Dask cluster, a task per shard.

usage: scripts/fleet.py [--workers N | --scheduler ADDRESS] [--shards N]
                        [--md-replay PATH] [--markers DIR] -- MD_REPLAY_ARGS...

MD_REPLAY_ARGS are those of one run (--corpus FILE, the detector, --sweep,
--results, --out, --map). Each task runs `md-replay --shard K/N --partial
FILE` with the run's flags on its worker and hands the partial result's
text back; once every shard is in, `md-replay --merge` puts them together
here and prints (and writes) what the one run would, and this script exits
with its status. A shard that fails ends the whole run with its message and
exit status. A task whose worker dies is run again elsewhere by Dask; a task
writes only into a folder of its own, so a second run of it is the same.

Without --scheduler, a local cluster of N worker processes (one thread
each, on 127.0.0.1). With --scheduler, the workers of a running
`dask scheduler`: each must reach md-replay and every file the flags name
at the same paths as here, and runs md-replay in this folder's path (a
shared file system mounted alike everywhere). docs/tuning.md tells more.

Needs Dask's distributed (Debian: python3-distributed) for /usr/bin/python3.
"""

import os

# Dask's own notes (a worker restarted, a task run again) are not the run's
# output; set before distributed is imported, so that local workers inherit it.
os.environ.setdefault("DASK_LOGGING__DISTRIBUTED", "error")

import argparse  # noqa: E402
import shutil  # noqa: E402
import subprocess  # noqa: E402
import sys  # noqa: E402
import tempfile  # noqa: E402
import uuid  # noqa: E402

# The flags whose files only the merge writes; a shard refuses them.
MERGE_FLAGS = ("--results", "--out", "--map")
# The flags this script gives md-replay itself.
OWN_FLAGS = ("--shard", "--partial", "--records", "--merge")
# Shards a worker thread gets by default: a worker done early takes another,
# so that a few long clips do not hold the run up.
SHARDS_PER_THREAD = 4


class ShardKilled(RuntimeError):
    """md-replay ended by a signal: raised so that Dask runs the task again."""


def parse_command_line(argv):
    if "--" not in argv:
        print("fleet.py: the run's flags follow --: fleet.py [...] -- --corpus FILE ...",
              file=sys.stderr)
        sys.exit(2)
    cut = argv.index("--")
    parser = argparse.ArgumentParser(
        prog="fleet.py", usage="%(prog)s [--workers N | --scheduler ADDRESS] [--shards N] "
        "[--md-replay PATH] [--markers DIR] -- MD_REPLAY_ARGS...")
    where = parser.add_mutually_exclusive_group()
    where.add_argument("--workers", type=int, default=3,
                       help="worker processes of the local cluster (default 3)")
    where.add_argument("--scheduler", help="a running scheduler, tcp://HOST:PORT")
    parser.add_argument("--shards", type=int,
                        help=f"shards of the corpus (default {SHARDS_PER_THREAD} per worker thread)")
    parser.add_argument("--md-replay", default=shutil.which("md-replay"),
                        help="the md-replay program (default: the one on PATH)")
    parser.add_argument("--markers",
                        help="each task writes DIR/shard-K-of-N.PID when its md-replay starts: "
                        "the worker's and md-replay's process ids")
    options = parser.parse_args(argv[:cut])
    if not options.md_replay:
        parser.error("no md-replay on PATH: give --md-replay PATH")
    if options.workers < 1 or (options.shards is not None and options.shards < 1):
        parser.error("--workers and --shards take a count from 1")
    return options, argv[cut + 1:]


def split_run_args(args):
    """The run's own flags, and those of its outputs, which go to the merge."""
    run, merge = [], []
    i = 0
    while i < len(args):
        word = args[i]
        if word == "--":
            run += args[i:]
            break
        name = word.split("=", 1)[0]
        if name in OWN_FLAGS:
            print(f"fleet.py: {name} is fleet.py's to give: leave it out of the run's flags",
                  file=sys.stderr)
            sys.exit(2)
        if name in MERGE_FLAGS:
            taken = 1 if "=" in word else 2
            merge += args[i:i + taken]
            i += taken
            continue
        run.append(word)
        i += 1
    return run, merge


def write_marker(markers, k, n, md_replay_pid):
    """Tells a watcher which processes run shard k, written whole or not at all."""
    name = os.path.join(markers, f"shard-{k}-of-{n}.{os.getpid()}")
    with open(name + ".tmp", "w") as f:
        f.write(f"worker {os.getpid()}\nmd-replay {md_replay_pid}\n")
    os.replace(name + ".tmp", name)


def run_shard(md_replay, cwd, run_args, k, n, records, markers):
    """One shard on a worker: its partial result's bytes, or md-replay's failure.

    Each attempt works in a folder of its own, so one that a dead worker left
    behind cannot meet the next. md-replay dies with the worker thread that
    started it (setpriv --pdeathsig), so no orphan runs on after a worker dies;
    and one whose worker died before that was set up does not start (its
    parent is no longer the worker).
    """
    with tempfile.TemporaryDirectory(prefix="md-replay-shard-") as folder:
        partial = os.path.join(folder, "partial")
        command = [md_replay, "--shard", f"{k}/{n}", "--partial", partial]
        # The report's timelines are drawn from every setting's per-frame records.
        command += ["--records"] if records else []
        command += run_args
        if shutil.which("setpriv"):
            command = ["setpriv", "--pdeathsig", "KILL", "sh", "-c",
                       'test "$PPID" = "$0" && exec "$@"', str(os.getpid())] + command
        proc = subprocess.Popen(command, cwd=cwd, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        if markers:
            write_marker(markers, k, n, proc.pid)
        out, err = proc.communicate()
        if proc.returncode < 0:
            raise ShardKilled(f"md-replay of shard {k} of {n} ended by signal {-proc.returncode}")
        result = {"shard": k, "exit": proc.returncode, "stdout": out, "stderr": err}
        if proc.returncode == 0:
            with open(partial, "rb") as f:
                result["partial"] = f.read()
        return result


def start_client(options):
    from distributed import Client, LocalCluster
    if options.scheduler:
        client = Client(options.scheduler)
        client.wait_for_workers(1)
        return client, None
    # The workers run md-replay and nothing of Dask's shuffle: without its
    # extension, a worker restarted after another died closes without the
    # extension's error on being closed twice (distributed 2022.12).
    cluster = LocalCluster(n_workers=options.workers, processes=True, threads_per_worker=1,
                           host="127.0.0.1", dashboard_address=None, extensions={})
    return Client(cluster), cluster


def gather_partials(client, options, md_replay, run_args, records):
    """Every shard's partial result, by shard; exits as a failing shard did."""
    from distributed import as_completed
    n = options.shards or SHARDS_PER_THREAD * max(1, sum(client.nthreads().values()))
    run = uuid.uuid4().hex[:8]
    futures = [
        client.submit(run_shard, md_replay, os.getcwd(), run_args, k, n, records, options.markers,
                      key=f"md-replay-shard-{k}-of-{n}-{run}", pure=False, retries=2)
        for k in range(1, n + 1)
    ]
    partials = {}
    for future in as_completed(futures):
        try:
            result = future.result()
        except Exception as e:  # the task failed every time it was tried
            client.cancel(futures)
            print(f"fleet.py: {future.key}: {e}", file=sys.stderr)
            sys.exit(1)
        if result["exit"] != 0:
            client.cancel(futures)
            sys.stderr.buffer.write(result["stderr"])
            sys.exit(result["exit"])
        partials[result["shard"]] = result["partial"]
    return partials


def merge(md_replay, partials, merge_args):
    with tempfile.TemporaryDirectory(prefix="md-replay-merge-") as folder:
        files = []
        for k in sorted(partials):
            files.append(os.path.join(folder, f"shard-{k}.partial"))
            with open(files[-1], "wb") as f:
                f.write(partials[k])
        sys.stdout.flush()
        return subprocess.call([md_replay, "--merge"] + files + merge_args)


def main(argv):
    options, args = parse_command_line(argv)
    try:
        import distributed  # noqa: F401
    except ImportError:
        print("fleet.py: needs Dask's distributed (Debian: python3-distributed)", file=sys.stderr)
        return 1
    # The workers run elsewhere than here: every path they get is whole.
    md_replay = os.path.abspath(options.md_replay)
    if options.markers:
        options.markers = os.path.abspath(options.markers)
    run_args, merge_args = split_run_args(args)
    client, cluster = start_client(options)
    try:
        records = any(word.split("=", 1)[0] == "--out" for word in merge_args)
        partials = gather_partials(client, options, md_replay, run_args, records)
    finally:
        client.close()
        if cluster:
            cluster.close()
    return merge(md_replay, partials, merge_args)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
