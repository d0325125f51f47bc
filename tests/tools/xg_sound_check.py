#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""An XG snare rendered by the built-in synth (pulsimo-render --module xg
--format wav) and by TiMidity++ from Pulsimo's XG MIDI file: a cutoff of 20
darkens it, a pan of 20 moves it left and a level of 50 makes it quieter in
both; in the built-in synth an attack of 127 lengthens its rise and a decay
of 20 shortens its fall (TiMidity++ leaves those two unapplied). Prints the
figures; Python's wave module reads the files."""
import math
import shutil
import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

sys.dont_write_bytecode = True  # nothing written beside the sources
from gs_check import check, finish  # noqa: E402

RENDER = sys.argv[1]
FONT = "/usr/share/sounds/sf2/FluidR3_GS.sf2"
STEP = ",".join("True" if s == 0 else "False" for s in range(16))
EMPTY = ",".join(["False"] * 16)


def pattern(six, five):
    snare = f"false,3,100,{STEP},{','.join(map(str, six))},{','.join(map(str, five))}"  # 38 Acoustic Snare
    return "\r\n".join(["60,0", snare] + [f"false,-1,100,{EMPTY},0,0,0,0,0,0,64,64,64,64,64"] * 7 + ["xg", ""])


def measures(path):
    with wave.open(str(path)) as w:
        n, channels, rate = w.getnframes(), w.getnchannels(), w.getframerate()
        samples = struct.unpack(f"<{n * channels}h", w.readframes(n))
    left, right = samples[0::channels], samples[1::channels]
    mono = [(a + b) / 2 for a, b in zip(left, right)]
    energy = sum(x * x for x in mono) or 1
    slope = sum((mono[i] - mono[i - 1]) ** 2 for i in range(1, len(mono)))
    window = rate // 1000
    envelope = [max(abs(x) for x in mono[i:i + window]) for i in range(0, len(mono) - window, window)]
    peak = max(envelope)
    top = envelope.index(peak)
    start = next(i for i, v in enumerate(envelope) if v > peak * 0.01)
    return {
        "hz": math.sqrt(slope / energy) * rate / (2 * math.pi),  # the RMS frequency: where the sound's energy lies
        "energy": energy,
        "left_db": 10 * math.log10((sum(x * x for x in left) + 1) / (sum(x * x for x in right) + 1)),
        "rise_ms": next(i for i, v in enumerate(envelope) if v >= peak * 0.9) - start,
        "fall_ms": next((i for i in range(top, len(envelope)) if envelope[i] < peak * 0.01), len(envelope)) - top,
    }


def render(folder, text, peer):
    dat = folder / "p.dat"
    dat.write_bytes(text.encode())
    if not peer:
        out = folder / "ours.wav"
        run = subprocess.run([RENDER, "--module", "xg", "--format", "wav", "--soundfont", FONT, "-o", str(out),
                              str(dat)], capture_output=True, timeout=120)
        check(run.returncode == 0, f"ours: {run.stderr!r}")
        return measures(out)
    mid, cfg, out = folder / "p.mid", folder / "t.cfg", folder / "t.wav"
    run = subprocess.run([RENDER, "--module", "xg", "--format", "mid", "-o", str(mid), str(dat)],
                         capture_output=True, timeout=120)
    check(run.returncode == 0, f"mid: {run.stderr!r}")
    cfg.write_text(f"soundfont {FONT}\n")
    run = subprocess.run(["timidity", "-c", str(cfg), "-s", "48000", "-Ow", "-o", str(out), str(mid)],
                         capture_output=True, timeout=120)
    check(run.returncode == 0, f"timidity: {run.stderr!r}")
    return measures(out)


SIX = [64, 100, 64, 0, 0, 0]
CASES = {
    "as they stand": (SIX, [64, 64, 64, 64, 64]),
    "cutoff 20": (SIX, [20, 64, 64, 64, 64]),
    "pan 20": ([64, 100, 20, 0, 0, 0], [64, 64, 64, 64, 64]),
    "level 50": ([64, 50, 64, 0, 0, 0], [64, 64, 64, 64, 64]),
    "attack 127": (SIX, [64, 64, 127, 64, 64]),
    "decay 20": (SIX, [64, 64, 64, 20, 64]),
}

folder = Path(tempfile.mkdtemp(prefix="pulsimo-xg-sound-check-"))
try:
    got = {peer: {name: render(folder, pattern(*values), peer) for name, values in CASES.items()}
           for peer in (False, True)}
finally:
    shutil.rmtree(folder)

print(f"{'':14}  {'built-in synth':^40}  {'TiMidity++':^40}")
print(f"{'':14}" + "  {:>8} {:>8} {:>7} {:>7} {:>7}".format("RMS Hz", "level dB", "L/R dB", "rise ms", "fall ms") * 2)
for name in CASES:
    row = f"{name:14}"
    for peer in (False, True):
        m, base = got[peer][name], got[peer]["as they stand"]
        level = 10 * math.log10(m["energy"] / base["energy"])
        row += f"  {m['hz']:8.0f} {level:8.1f} {m['left_db']:7.1f} {m['rise_ms']:7d} {m['fall_ms']:7d}"
    print(row)
for peer, who in ((False, "the built-in synth"), (True, "TiMidity++")):
    g = got[peer]
    base = g["as they stand"]
    check(g["cutoff 20"]["hz"] < 0.8 * base["hz"], f"{who}: the cutoff darkens the snare")
    check(g["pan 20"]["left_db"] > 6, f"{who}: the pan moves it left")
    check(g["level 50"]["energy"] < 0.4 * base["energy"], f"{who}: the level makes it quieter")
ours = got[False]
check(ours["attack 127"]["rise_ms"] >= 20 and ours["attack 127"]["rise_ms"] > 5 * ours["as they stand"]["rise_ms"],
      "the attack lengthens the rise")
check(ours["decay 20"]["fall_ms"] < 0.6 * ours["as they stand"]["fall_ms"], "the decay shortens the fall")
finish()
