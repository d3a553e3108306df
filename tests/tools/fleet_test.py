"""scripts/fleet.py on a local Dask cluster of three worker processes: what it
prints and writes is what one `md-replay --corpus` run does, byte for byte;
and so it stays when a worker is killed while its shard runs, the shard run
again elsewhere.

usage: fleet_test.py MD_REPLAY FLEET_PY
Exits 77 (skipped) without Dask's distributed, except under CI=true, where
the test command has installed it and its absence fails.

One clip of the corpus is a named pipe, fed by this test: its shard (2 of 3)
cannot end before the test writes the clip, so the worker running it can be
killed mid-run without a race, and a second reader is seen at once as a
garbled clip.
"""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

STEADY_SWEEP = ["--steady", "--sweep", "guard=0:1:1,settle-ms=150:450:300"]
OUTPUTS = ["--results", "r.csv", "--out", "out"]
WAIT_S = 60  # for any one thing the cluster does


def need_distributed():
    try:
        import distributed  # noqa: F401
    except ImportError:
        print("needs Dask's distributed (Debian: python3-distributed), not found")
        sys.exit(1 if os.environ.get("CI") == "true" else 77)


def make_corpus(md_replay, folder):
    """Four clips; the second, shard 2 of 3's only clip, a named pipe."""
    def write_sample(name, *more):
        subprocess.run([md_replay, "--write-sample", os.path.join(folder, name), *more],
                       check=True, stdout=subprocess.DEVNULL)
    write_sample("desk-sample.y4m")
    write_sample("lamp-hard.y4m", "--clip", "hard")
    with open(os.path.join(folder, "lamp-hard.truth")) as f:
        truth = f.read()
    with open(os.path.join(folder, "pipe-hard.truth"), "w") as f:
        f.write(truth)
    os.mkfifo(os.path.join(folder, "pipe-hard.y4m"))
    with open(os.path.join(folder, "desk-again.truth"), "w") as f:
        f.write("2000-3900 ms\n4900-7900 ms\n")
    os.symlink("desk-sample.y4m", os.path.join(folder, "desk-again.y4m"))
    corpus = os.path.join(folder, "corpus.txt")
    with open(corpus, "w") as f:
        for clip in ["desk-sample", "pipe-hard", "lamp-hard", "desk-again"]:
            f.write(f"{clip}.y4m {clip}.truth\n")
    return corpus


def feed_pipe(folder):
    """Writes the hard clip into the pipe once a reader opens it."""
    def feed():
        with open(os.path.join(folder, "lamp-hard.y4m"), "rb") as clip, \
                open(os.path.join(folder, "pipe-hard.y4m"), "wb") as pipe:
            pipe.write(clip.read())
    thread = threading.Thread(target=feed, daemon=True)
    thread.start()
    return thread


def outputs_of(folder, stdout):
    """Standard output, the results and every file of the report, by name."""
    found = {"stdout": stdout}
    for root, _, files in os.walk(folder):
        for name in files:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def compare(expected, got, what):
    problems = [f"{name}: not written" for name in expected if name not in got]
    problems += [f"{name}: differs" for name in expected if name in got and got[name] != expected[name]]
    problems += [f"{name}: not written by one run" for name in got if name not in expected]
    for p in problems:
        print(f"FAIL {what}: {p}")
    if "stdout" in got and got["stdout"] != expected["stdout"]:
        sys.stdout.write("one run printed:\n" + expected["stdout"].decode(errors="replace"))
        sys.stdout.write(f"{what} printed:\n" + got["stdout"].decode(errors="replace"))
    return not problems


def one_run(md_replay, corpus, clips, work):
    folder = os.path.join(work, "one")
    os.mkdir(folder)
    feeder = feed_pipe(clips)
    r = subprocess.run([md_replay, "--corpus", corpus, *STEADY_SWEEP, *OUTPUTS], cwd=folder,
                       stdout=subprocess.PIPE, timeout=WAIT_S, check=True)
    feeder.join()
    return outputs_of(folder, r.stdout)


def fleet_command(fleet, md_replay, corpus, *more):
    return [sys.executable, fleet, "--workers", "3", "--shards", "3", "--md-replay", md_replay,
            *more, "--", "--corpus", corpus, *STEADY_SWEEP, *OUTPUTS]


def fleet_env(work):
    """The workers' temporary folders inside the test's, which a killed
    worker cannot clean up after itself."""
    env = dict(os.environ, TMPDIR=os.path.join(work, "tmp"))
    os.makedirs(env["TMPDIR"], exist_ok=True)
    return env


def fleet_run(command, clips, work, name):
    folder = os.path.join(work, name)
    os.mkdir(folder)
    feeder = feed_pipe(clips)
    r = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, timeout=WAIT_S * 2,
                       env=fleet_env(work))
    feeder.join(WAIT_S)
    if r.returncode != 0:
        print(f"FAIL {name}: fleet.py exited {r.returncode}")
    return outputs_of(folder, r.stdout)


def wait_for(what, found):
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        value = found()
        if value:
            return value
        time.sleep(0.05)
    raise TimeoutError(f"no {what} in {WAIT_S} s")


def shard_2_runs(markers, not_on=None):
    """The processes of shard 2's attempt (on another worker than not_on)."""
    for name in os.listdir(markers):
        if name.startswith("shard-2-of-3.") and not name.endswith(".tmp"):
            with open(os.path.join(markers, name)) as f:
                pids = dict(line.split() for line in f)
            if pids["worker"] != not_on:
                return pids
    return None


def gone(pid):
    """The process has ended (a zombie left unreaped counts as ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


def killed_run(fleet, md_replay, corpus, clips, work):
    """Kills the worker of shard 2 while md-replay waits on the pipe; the pipe
    is fed only once the shard runs again, on a new worker process."""
    folder = os.path.join(work, "killed")
    markers = os.path.join(work, "markers")
    os.mkdir(folder)
    os.mkdir(markers)
    run = subprocess.Popen(fleet_command(fleet, md_replay, corpus, "--markers", markers),
                           cwd=folder, stdout=subprocess.PIPE, env=fleet_env(work))
    try:
        first = wait_for("marker of shard 2", lambda: shard_2_runs(markers))
        os.kill(int(first["worker"]), signal.SIGKILL)
        wait_for("end of the killed worker's md-replay", lambda: gone(int(first["md-replay"])))
        wait_for("second run of shard 2", lambda: shard_2_runs(markers, not_on=first["worker"]))
        feeder = feed_pipe(clips)
        out, _ = run.communicate(timeout=WAIT_S)
        feeder.join(WAIT_S)
    finally:
        if run.poll() is None:
            run.kill()
            run.wait()
    if run.returncode != 0:
        print(f"FAIL killed: fleet.py exited {run.returncode}")
    return outputs_of(folder, out)


def main(md_replay, fleet):
    need_distributed()
    with tempfile.TemporaryDirectory(prefix="fleet-test-") as work:
        clips = os.path.join(work, "clips")
        os.mkdir(clips)
        corpus = make_corpus(md_replay, clips)
        one = one_run(md_replay, corpus, clips, work)
        ok = compare(one, fleet_run(fleet_command(fleet, md_replay, corpus), clips, work, "fleet"),
                     "three workers")
        print("three workers: the same as one run" if ok else "three workers: differ")
        killed = killed_run(fleet, md_replay, corpus, clips, work)
        same = compare(one, killed, "a worker killed")
        print("a worker killed mid-run: the same as one run" if same else "a worker killed: differ")
        passed = int(ok) + int(same)
        print(f"{passed} passed, {2 - passed} failed")
        return 0 if ok and same else 1


if __name__ == "__main__":
    sys.exit(main(os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])))
