#!/usr/bin/env python3
"""Plays a fixed table of scripted games on brinemark-headless and keeps every output of each
(screen, state, PNG, sound log, the record file left behind), so that two builds can be compared:

    tools/compare_games.py build/brinemark-headless /tmp/before
    ... change ...
    tools/compare_games.py build/brinemark-headless /tmp/after
    diff -r /tmp/before /tmp/after

The table: a few hand-written voyages, then games of pseudo-random game-shaped keys (steering,
answers, quantities, help, the sound key) on a spread of clocks and both machine models. The keys
come from a fixed seed, so the table is the same on every run."""
import os
import re
import random
import shutil
import subprocess
import sys

# The data files' names, from the game's one list of them.
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "game", "data_files.h")) as header:
    DATA = re.findall(r'"([^"]+)"', re.search(r"kDataFiles = \{([^}]*)\}", header.read()).group(1))

HAND = [
    ("quit_at_once", "00:00:00", "ff", "x0Tom{Enter}{Enter}{Esc}"),
    ("sound_on_title", "12:34:56", "ff", "x1Ann{Enter}{Enter}6666{Esc}"),
    ("help_visit", "00:00:07", "ff", "x0Tom{Enter}{Enter}{F1}1{Enter}{Enter}{Enter}x66{Esc}"),
    ("at_model", "08:15:42", "fc", "x1Bo{Enter}{Enter}8888222244446666{F2}7913{Esc}"),
]

STEER = "12346789"
ANSWERS = "afbspynwjcgAFBSPYNWJCG0123456"


def random_keys(rng, length):
    keys = ["x", rng.choice("01"), rng.choice(["Tom", "Zoe", "Captain Blue", "x" * 30]), "{Enter}", "{Enter}"]
    for _ in range(length):
        r = rng.random()
        if r < 0.55:
            keys.append(rng.choice(STEER))
        elif r < 0.85:
            keys.append(rng.choice(ANSWERS))
        elif r < 0.92:
            keys.append(str(rng.randint(0, 120)) + "{Enter}")
        elif r < 0.95:
            keys.append("{Enter}")
        elif r < 0.97:
            keys.append("{F2}")
        elif r < 0.985:
            keys.append("{F1}" + rng.choice("0123456789") + "{Enter}{Enter}x")
        else:
            keys.append(rng.choice(["{Backspace}", "{Left}", "{Right}", "{none}", "{F9}"]))
    return "".join(keys)


def table():
    games = list(HAND)
    rng = random.Random(20261224)
    for i in range(150):
        clock = "%02d:%02d:%02d" % (rng.randint(0, 23), rng.randint(0, 59), rng.randint(0, 59))
        model = rng.choice(["ff", "fc"])
        games.append(("random_%02d" % i, clock, model, random_keys(rng, rng.choice([40, 200, 800]))))
    return games


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: compare_games.py BRINEMARK-HEADLESS OUTDIR")
    runner = os.path.abspath(sys.argv[1])
    out = sys.argv[2]
    data_dir = os.path.dirname(runner)
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    for name, clock, model, keys in table():
        game = os.path.join(out, name)
        os.makedirs(game)
        work = os.path.join(game, "dir")
        os.makedirs(work)
        for f in DATA:
            shutil.copy(os.path.join(data_dir, f), work)
        run = subprocess.run(
            [runner, "--dir", work, "--clock", clock, "--model", model, "--keys", keys, "--screen", "--state",
             "--png", os.path.join(game, "screen.png"), "--sound-log", os.path.join(game, "sound.log")],
            capture_output=True, timeout=120)
        with open(os.path.join(game, "stdout"), "wb") as f:
            f.write(run.stdout)
        with open(os.path.join(game, "stderr"), "wb") as f:
            f.write(run.stderr + b"exit %d\n" % run.returncode)
        for f in DATA:
            os.remove(os.path.join(work, f))
    print("%d games in %s" % (len(table()), out))


if __name__ == "__main__":
    main()
