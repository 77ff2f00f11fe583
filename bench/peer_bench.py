#!/usr/bin/python3
"""The display operations side by side: this product against PC-BASIC (Debian's python3-pcbasic),
an interpreter of the same old machine, in one run (make bench-peer).

Each round times every operation once in the product (bench/peer/peer_ops.cpp, as the game calls
them through the machine) and once in PC-BASIC (a loop of the statement in one session, less the
same loop left empty); the rounds alternate between the two, so that a change in the machine's
load touches both alike. Printed for each operation: the time per call on each side and the ratio
(PC-BASIC / product), its median over the rounds and its spread (lowest to highest).

usage: bench/peer_bench.py PEER_OPS_PROGRAM [ROUNDS]"""
import statistics
import subprocess
import sys
import tempfile
import time

import pcbasic

LINE = "Captain, an English man o'war ahead! 123"

# name: (set-up statements, the statement timed, repetitions)
OPERATIONS = {
    "clear_and_put_screen": ("", "CLS: PUT (0,0),S%,PSET", 20),
    "xor_sprite_16x16": ("", "PUT (100,100),P%,XOR", 400),
    "print_40": ("", 'LOCATE 5,1: PRINT L$;', 200),
    "print_40_scrolling": ("", "LOCATE 24,1: PRINT L$", 40),
    "paint_screen": ("C=1", "CLS: PAINT (160,100),C,3: C=3-C", 2),
    "save_picture": ("", 'BSAVE "PEER.PIC",0,16384', 40),
    "load_picture": ("", 'BLOAD "PEER.PIC",0', 40),
}

DESCRIPTIONS = {
    "clear_and_put_screen": "clear and whole-screen put",
    "xor_sprite_16x16": "a 16x16 XOR sprite",
    "print_40": "a 40-character print",
    "print_40_scrolling": "a 40-character print that scrolls",
    "paint_screen": "a whole-screen paint",
    "save_picture": "saving a picture",
    "load_picture": "loading a picture",
}


def product_round(program, directory):
    out = subprocess.run([program, directory], check=True, capture_output=True, text=True).stdout
    return {name: float(seconds) for name, seconds in (line.split() for line in out.splitlines())}


def peer_session(directory):
    session = pcbasic.Session(output_streams=[], input_streams=[], devices={"Z:": directory}, current_device="Z:")
    session.execute("SCREEN 1: CLS")
    # The same picture as the product's: lines across the screen, captured whole and as a sprite.
    session.execute("FOR Y=0 TO 199 STEP 3: LINE (0,Y)-(319,199-Y),Y MOD 4: NEXT")
    session.execute("DIM S%(8011): GET (0,0)-(319,199),S%: DIM P%(70): GET (0,0)-(15,15),P%")
    session.execute('L$="' + LINE + '"')
    session.execute("DEF SEG=&HB800: BSAVE \"PEER.PIC\",0,16384")
    return session


def timed(session, statement, count):
    begin = time.perf_counter()
    session.execute("FOR I=1 TO %d: %s: NEXT" % (count, statement))
    return time.perf_counter() - begin


def peer_round(session):
    times = {}
    for name, (setup, statement, count) in OPERATIONS.items():
        if setup:
            session.execute(setup)
        loop = timed(session, statement, count)
        empty = timed(session, "REM", count)
        times[name] = max(loop - empty, 0.0) / count
    return times


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    program = sys.argv[1]
    rounds = int(sys.argv[2]) if len(sys.argv) == 3 else 5
    with tempfile.TemporaryDirectory() as product_dir, tempfile.TemporaryDirectory() as peer_dir:
        session = peer_session(peer_dir)
        product, peer = [], []
        for _ in range(rounds):
            product.append(product_round(program, product_dir))
            peer.append(peer_round(session))
        session.close()
    print("PC-BASIC %s against Brinemark, %d alternating rounds:" % (pcbasic_version(), rounds))
    for name in OPERATIONS:
        ratios = [p[name] / b[name] for p, b in zip(peer, product) if b[name] > 0]
        print("  %-34s Brinemark %10.2f us  PC-BASIC %10.1f us  ratio %8.0f (spread %.0f to %.0f)" % (
            DESCRIPTIONS[name] + ":",
            statistics.median(b[name] for b in product) * 1e6,
            statistics.median(p[name] for p in peer) * 1e6,
            statistics.median(ratios), min(ratios), max(ratios)))


def pcbasic_version():
    try:
        from importlib.metadata import version
        return version("pcbasic")
    except Exception:  # the version is only a label
        return ""


if __name__ == "__main__":
    main()
