#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads pulsimo-render's WAV files back as other programs read them: 16- and
24-bit PCM through Python's wave module, 32-bit float from its header and
samples; the three hold the same sound. A mix past full scale is told with
its peak and clipped samples, and --gain brings it under."""
import struct
import subprocess
import sys
import tempfile
import wave
from pathlib import Path

RENDER = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def pattern(folder, name, tracks, velocity, level):
    lines = ["120,0"]
    for instrument in tracks:
        lines.append(f"false,{instrument},{velocity}" + ",True" * 16 + f",64,{level},64,0,0,0")
    lines += ["false,-1,100" + ",False" * 16 + ",0,0,0,0,0,0"] * (8 - len(tracks))
    path = folder / name
    path.write_bytes(("\r\n".join(lines) + "\r\n").encode())
    return path


def render(args):
    return subprocess.run([RENDER, "--format", "wav", *args], capture_output=True, text=True)


def pcm(path):
    with wave.open(str(path), "rb") as w:
        check(w.getnchannels() == 2 and w.getframerate() == 48000, f"{path.name}: stereo at 48 kHz")
        width = w.getsampwidth()
        data = w.readframes(w.getnframes())
    scale = float(1 << (8 * width - 1)) - 1
    samples = [int.from_bytes(data[i : i + width], "little", signed=True) / scale for i in range(0, len(data), width)]
    return width, samples


def float32(path):
    data = path.read_bytes()
    check(data[:4] == b"RIFF" and data[8:16] == b"WAVEfmt ", "f32: a RIFF WAVE file")
    tag, channels, rate, per_second, block, bits = struct.unpack("<HHIIHH", data[20:36])
    check((tag, channels, rate, block, bits) == (3, 2, 48000, 8, 32), f"f32 header {tag} {channels} {rate} {block} {bits}")
    check(per_second == 48000 * 8, "f32 byte rate")
    check(data[36:40] == b"data", "f32 data chunk")
    (size,) = struct.unpack("<I", data[40:44])
    check(size == len(data) - 44, "f32 data size")
    return list(struct.unpack(f"<{size // 4}f", data[44 : 44 + size]))


with tempfile.TemporaryDirectory(prefix="pulsimo-wav-") as folder:
    folder = Path(folder)
    kick = pattern(folder, "kick.dat", [1], 100, 100)
    outputs = {}
    for form in ("s16", "s24", "f32"):
        out = folder / f"kick-{form}.wav"
        run = render(["--wav-format", form, "-o", str(out), str(kick)])
        check(run.returncode == 0 and run.stderr == "", f"{form}: {run.returncode} {run.stderr}")
        outputs[form] = out
    width16, s16 = pcm(outputs["s16"])
    width24, s24 = pcm(outputs["s24"])
    f32 = float32(outputs["f32"])
    check((width16, width24) == (2, 3), f"sample widths {width16} {width24}")
    check(len(s16) == len(s24) == len(f32), f"lengths {len(s16)} {len(s24)} {len(f32)}")
    check(max(abs(x) for x in f32) > 0.01, "the kick sounds")
    check(max(abs(a - b) for a, b in zip(s16, f32)) <= 1.0 / 32767, "16-bit against float: within one step")
    check(max(abs(a - b) for a, b in zip(s24, f32)) <= 1.0 / 8388607, "24-bit against float: within one step")

    # Eight loud hits on every step pass full scale in 16 bits: told; a lower gain keeps it whole.
    loud = pattern(folder, "loud.dat", [1, 3, 14, 4, 21, 6, 10, 17], 127, 127)
    clipped = render(["--volume", "127", "-o", str(folder / "loud.wav"), str(loud)])
    check(clipped.returncode == 0, "a mix that clips is still written")
    check("passes full scale (peak +" in clipped.stderr and "samples clipped" in clipped.stderr, clipped.stderr)
    under = render(["--volume", "127", "--gain", "-12", "-o", str(folder / "under.wav"), str(loud)])
    check(under.returncode == 0 and under.stderr == "", f"--gain -12: {under.stderr}")
    _, quiet = pcm(folder / "under.wav")
    check(max(abs(x) for x in quiet) < 1.0, "under full scale")
    whole = render(["--volume", "127", "--wav-format", "f32", "-o", str(folder / "whole.wav"), str(loud)])
    check(whole.returncode == 0 and whole.stderr == "", f"f32 cannot clip: {whole.stderr}")
    check(max(abs(x) for x in float32(folder / "whole.wav")) > 1.0, "the float file keeps what passes full scale")

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
