#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads pulsimo-render's MIDI exports back with mido, as other programs read
them: the setup bar, every step on the sixteenth-note grid from bar 2 beat 1,
the end on the last bar line, and --bars against --ticks."""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import mido

RENDER = sys.argv[1]
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def pattern(folder, tempo):
    # Track 0 (Bass Drum 1) on every step, track 1 (Open Hi-Hat) on the last.
    lines = [f"{tempo},0"]
    lines.append("false,1,100" + ",True" * 16 + ",64,127,64,0,0,0")
    lines.append("false,11,90" + ",False" * 15 + ",True,64,127,64,0,0,0")
    lines += ["false,-1,100" + ",False" * 16 + ",0,0,0,0,0,0"] * 6
    path = folder / f"t{tempo}.dat"
    path.write_bytes(("\r\n".join(lines) + "\r\n").encode())
    return path


def render(*args):
    return subprocess.run([RENDER, *args], capture_output=True, timeout=120)


folder = Path(tempfile.mkdtemp(prefix="pulsimo-midi-check-"))
try:
    for tempo in (120, 999, 7):
        source = pattern(folder, tempo)
        for bars in (1, 4, 1000):
            out = folder / f"t{tempo}-{bars}.mid"
            run = render("--format", "mid", "--bars", str(bars), "-o", str(out), str(source))
            check(run.returncode == 0, f"tempo {tempo} bars {bars}: exit {run.returncode} {run.stderr!r}")
            song = mido.MidiFile(str(out))
            name = f"tempo {tempo}, {bars} bars"
            check(song.type == 0 and song.ticks_per_beat == 480, f"{name}: type {song.type}, {song.ticks_per_beat}")
            tick, events = 0, []
            for message in song.tracks[0]:
                tick += message.time
                events.append((tick, message))
            metas = {m.type: m for t, m in events if m.is_meta and t == 0}
            check(metas["set_tempo"].tempo == round(60_000_000 / tempo), f"{name}: tempo {metas['set_tempo'].tempo}")
            ts = metas["time_signature"]
            check((ts.numerator, ts.denominator) == (4, 4), f"{name}: time signature {ts}")
            check(metas["track_name"].name == "Pulsimo", f"{name}: track name")
            check(events[1][1].type == "sysex" or any(m.type == "sysex" and t == 0 for t, m in events), f"{name}: GS Reset")
            hits = [(t, m) for t, m in events if m.type == "note_on" and m.velocity > 0]
            first = hits[0][0]
            check(first == 1920, f"{name}: first note-on at tick {first}")
            seconds = mido.tick2second(first, 480, round(60_000_000 / tempo))
            check(abs(seconds - 4 * 60 / tempo) < 1e-4, f"{name}: first note-on at {seconds} s")
            kicks = [t for t, m in hits if m.note == 36]
            check(kicks == [1920 + 120 * k for k in range(16 * bars)], f"{name}: a kick off the grid")
            hats = [t for t, m in hits if m.note == 46]
            check(hats == [1920 + 120 * (16 * b + 15) for b in range(bars)], f"{name}: a hi-hat off the grid")
            end = 1920 * (bars + 1)
            closing = [(t, m) for t, m in events if t == end and not m.is_meta]
            check(any(m.type == "note_on" and m.note == 46 and m.velocity == 0 for t, m in closing),
                  f"{name}: the last hi-hat not closed at the bar's end")
            check(any(m.type == "control_change" and m.control == 120 for t, m in closing),
                  f"{name}: no All Sound Off at the bar's end")
            check(events[-1][1].type == "end_of_track" and events[-1][0] == end, f"{name}: end of track at {events[-1][0]}")
            check(max(t for t, m in events) == end, f"{name}: something after the last bar")

        # --bars and --ticks say the same thing.
        by_bars = render("--format", "mid", "--bars", "2", str(source)).stdout
        by_ticks = render("--format", "mid", "--ticks", "32", str(source)).stdout
        check(by_bars == by_ticks and by_bars, f"tempo {tempo}: --bars 2 and --ticks 32 differ (mid)")
        check(render("--bars", "2", str(source)).stdout == render("--ticks", "32", str(source)).stdout,
              f"tempo {tempo}: --bars 2 and --ticks 32 differ (text)")

    for bad in ("0", "1001", "ten", "-1"):
        run = render("--bars", bad, str(pattern(folder, 120)))
        check(run.returncode == 2 and b"--bars" in run.stderr.split(b"\n")[0], f"--bars {bad}: {run.returncode} {run.stderr!r}")
    run = render("--bars", "2", "--ticks", "32", str(pattern(folder, 120)))
    check(run.returncode == 2, "--bars with --ticks accepted")
finally:
    shutil.rmtree(folder)

for failure in failures:
    print(failure)
print(f"midi export check: {0 if failures else 1} passed, {1 if failures else 0} failed")
sys.exit(1 if failures else 0)
