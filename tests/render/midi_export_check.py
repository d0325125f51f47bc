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

    # The drum setup as SysEx: after GS Reset the kit, then each track's six
    # messages spaced for a module; the hits carry no NRPN and choose no kit
    # again; at tempo 999 the setup takes two bars, and the pattern the third.
    for tempo, setup_bars in ((120, 1), (999, 2), (7, 1)):
        song = mido.MidiFile(file=__import__("io").BytesIO(
            render("--format", "mid", "--drum-setup", str(pattern(folder, tempo))).stdout))
        name = f"drum setup at tempo {tempo}"
        tick, events = 0, []
        for message in song.tracks[0]:
            tick += message.time
            events.append((tick, message))
        sysex = [(t, m) for t, m in events if m.type == "sysex"]
        check(len(sysex) == 1 + 12, f"{name}: {len(sysex)} exclusive messages")
        setup = [list(m.data) for t, m in sysex[1:]]
        check(setup[0] == [0x41, 0x10, 0x42, 0x12, 0x41, 0x01, 36, 36, 118], f"{name}: first setup message {setup[0]}")
        check([d[5] for d in setup] == [1, 2, 4, 5, 6, 9] * 2 and [d[6] for d in setup] == [36] * 6 + [46] * 6,
              f"{name}: setup addresses")
        check(all(sum(d[4:9]) % 128 == 0 for d in setup), f"{name}: a checksum")
        times = [mido.tick2second(t, 480, round(60_000_000 / tempo)) for t, m in sysex]
        check(all(b - a > 0.0199 for a, b in zip(times[1:], times[2:])), f"{name}: setup messages too close")
        programs = [(t, m) for t, m in events if m.type == "program_change"]
        check(len(programs) == 1 and 0 < programs[0][0] < sysex[1][0], f"{name}: program changes {programs}")
        check(not any(m.type == "control_change" and m.control in (6, 98, 99) for t, m in events), f"{name}: an NRPN")
        hits = [t for t, m in events if m.type == "note_on" and m.velocity > 0]
        check(hits[0] == 1920 * setup_bars and times[-1] < 4 * 60 / tempo * setup_bars,
              f"{name}: first note-on at {hits[0]}")
    run = render("--format", "wav", "--drum-setup", str(pattern(folder, 120)))
    check(run.returncode == 2 and b"--drum-setup" in run.stderr, f"--drum-setup with wav: {run.returncode}")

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
