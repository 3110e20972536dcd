#!/usr/bin/env python3
"""quit_figure: how long the application takes to end after a termination signal.

    bench/quit_figure.py PROBE FOLDER TRIES

PROBE is build/dev/tests/quit_probe. Each try starts it on FOLDER in "signal"
mode with data and config folders of its own (every photo is analysed from
scratch), waits for its first mark, then DMIN..DMAX seconds (environment,
default 0.5..6), sends SIGTERM and times the signal to the process's exit.
Prints one JSON line per try (exit status, seconds from the signal to the exit,
whether the mark is in the session file), then the count, median and maximum
and how many ended within 1 s. Run it beside `stress-ng --cpu 0` for the
loaded figure.
"""
import json, os, random, shutil, signal, subprocess, sys, tempfile, threading, time

probe, folder, tries = sys.argv[1], sys.argv[2], int(sys.argv[3])
dmin, dmax = float(os.environ.get("DMIN", "0.5")), float(os.environ.get("DMAX", "6.0"))
random.seed(7)
results = []
for t in range(tries):
    home = tempfile.mkdtemp(prefix="quit-figure-")
    try:
        os.makedirs(home + "/data")
        os.makedirs(home + "/config")
        env = dict(os.environ, XDG_DATA_HOME=home + "/data", XDG_CONFIG_HOME=home + "/config",
                   XDG_CACHE_HOME=home + "/cache", QT_QPA_PLATFORM="offscreen")
        delay = random.uniform(dmin, dmax)
        p = subprocess.Popen([probe, folder, "signal"], env=env, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, text=True)
        lines = []
        reader = threading.Thread(target=lambda: lines.extend(l.strip() for l in p.stdout))
        reader.start()
        while not any(l.startswith("marked") for l in list(lines)) and p.poll() is None:
            time.sleep(0.01)
        time.sleep(delay)
        quit_at = time.monotonic()
        p.send_signal(signal.SIGTERM)
        p.wait()
        end = time.monotonic()
        reader.join()
        saved = subprocess.run(["grep", "-rlE", '"isPicked" *: *true', home + "/data"],
                               capture_output=True, text=True).stdout.strip()
        r = dict(t=t, delay=round(delay, 2), exit=p.returncode, quit_to_exit=round(end - quit_at, 3),
                 stage=next((l for l in lines if l.startswith("quit")), None),
                 marked=any(l.startswith("marked") for l in lines), session=bool(saved))
        results.append(r)
        print(json.dumps(r), flush=True)
    finally:
        shutil.rmtree(home, ignore_errors=True)
times = sorted(r["quit_to_exit"] for r in results)
print("n", len(times), "median", times[len(times) // 2], "max", times[-1],
      "within1s", sum(1 for x in times if x <= 1.0))
