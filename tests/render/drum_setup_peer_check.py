#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Plays a MIDI export through TiMidity++ twice, once with the NRPN bursts and
once with the drum setup as SysEx (--drum-setup): a GS synth must hear the same
pan and level for each hit, within 1 dB."""
import math
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

RENDER, SOUNDFONT = sys.argv[1], sys.argv[2]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def levels(path, seconds):
    """Left and right energy in dB over 1.5 s from each moment."""
    with wave.open(str(path)) as w:
        frames = w.readframes(w.getnframes())
        rate = w.getframerate()
    samples = struct.unpack(f"<{len(frames) // 2}h", frames)
    left, right = samples[0::2], samples[1::2]
    out = []
    for t in seconds:
        a, b = int(t * rate), int((t + 1.5) * rate)
        out.append(tuple(10 * math.log10(sum(x * x for x in side[a:b]) + 1) for side in (left, right)))
    return out


folder = Path(tempfile.mkdtemp(prefix="pulsimo-drum-setup-check-"))
try:
    # At tempo 60 the setup bar lasts 4 s: a snare panned left and softer at
    # 4 s, a kick panned right and louder at 6 s, both with sends. The pitch
    # stays: TiMidity++ takes the NRPN's but ignores the drum setup's play note.
    empty = "false,-1,100" + ",False" * 16 + ",0,0,0,0,0,0"
    lines = ["60,0",
             "false,3,100,True" + ",False" * 15 + ",64,90,20,100,0,0",
             "false,1,100" + ",False" * 8 + ",True" + ",False" * 7 + ",64,120,110,40,20,0"] + [empty] * 6
    source = folder / "p.dat"
    source.write_bytes(("\r\n".join(lines) + "\r\n").encode())
    config = folder / "timidity.cfg"
    config.write_text(f"soundfont {SOUNDFONT}\n")
    heard = {}
    for name, extra in (("nrpn", []), ("setup", ["--drum-setup"])):
        mid, wav = folder / f"{name}.mid", folder / f"{name}.wav"
        run = subprocess.run([RENDER, "--format", "mid", *extra, "-o", str(mid), str(source)], capture_output=True, timeout=60)
        check(run.returncode == 0, f"{name}: pulsimo-render exit {run.returncode} {run.stderr!r}")
        play = subprocess.run(["timidity", "-c", str(config), "-s", "48000", "-Ow", "--preserve-silence", "-o", str(wav),
                               str(mid)], capture_output=True, timeout=120)
        check(play.returncode == 0, f"{name}: timidity exit {play.returncode}")
        heard[name] = levels(wav, (4.0, 6.0))
    for hit, nrpn, setup in zip(("snare", "kick"), heard["nrpn"], heard["setup"]):
        for side, a, b in zip(("left", "right"), nrpn, setup):
            check(abs(a - b) <= 1.0, f"{hit} {side}: {a:.2f} dB by NRPN, {b:.2f} dB by the drum setup")
    # The values are heard at all: the snare leans left, the kick right.
    (snare_l, snare_r), (kick_l, kick_r) = heard["setup"]
    check(snare_l - snare_r > 6 and kick_r - kick_l > 6, f"pan not heard: {heard['setup']}")
    print("levels in dB (left, right):", heard)
finally:
    shutil.rmtree(folder)

for failure in failures:
    print(failure)
print(f"drum setup peer check: {0 if failures else 1} passed, {1 if failures else 0} failed")
sys.exit(1 if failures else 0)
