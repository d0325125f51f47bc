#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A song written by mido, as other programs write them, read by
pulsimo-render --format dat: its drum part as a pattern (the most used notes,
their values before their first hit, the kit, the tempo, the first bar)."""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import mido

sys.dont_write_bytecode = True  # nothing written beside the sources
from gs_check import check, finish, roland  # noqa: E402

RENDER = sys.argv[1]


def song(path, file_type):
    mid = mido.MidiFile(type=file_type, ticks_per_beat=96)
    meta = mido.MidiTrack()
    meta.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(130)))
    meta.append(mido.MetaMessage("time_signature", numerator=4, denominator=4))
    drums = mido.MidiTrack()
    drums.append(mido.Message("program_change", channel=9, program=16))  # Rock
    for control, value in ((99, 0x1A), (98, 38), (6, 77)):  # the snare's level by NRPN
        drums.append(mido.Message("control_change", channel=9, control=control, value=value))
    drums.append(mido.Message("sysex", data=roland([0x41, 0x04, 36], 30)))  # the kick's pan by drum setup
    drums.append(mido.Message("note_on", channel=0, note=60, velocity=90))  # a piano: no drum
    # The GS defaults stand where the song sets nothing (the hi-hat's 105 and 84, the sends).
    hits = [(0, 36, 100), (4, 38, 90), (8, 36, 110), (12, 38, 95)] + [(s, 42, 70) for s in range(0, 16, 2)]
    events = []
    for step, note, velocity in hits:
        tick = step * 24 + (5 if (step, note) == (12, 38) else 0)  # one snare a little late
        events += [(tick, "note_on", note, velocity), (tick + 12, "note_off", note, 0)]
    events.sort(key=lambda e: (e[0], e[1] == "note_on"))
    now = 0
    for tick, kind, note, velocity in events:
        drums.append(mido.Message(kind, channel=9, note=note, velocity=velocity, time=tick - now))
        now = tick
    if file_type == 0:
        merged = mido.merge_tracks([meta, drums])
        mid.tracks.append(merged)
    else:
        mid.tracks += [meta, drums]
    mid.save(path)


folder = Path(tempfile.mkdtemp(prefix="pulsimo-drum-part-check-"))
try:
    for file_type in (0, 1):
        path = folder / f"song{file_type}.mid"
        song(path, file_type)
        run = subprocess.run([RENDER, "--format", "dat", str(path)], capture_output=True, timeout=60)
        check(run.returncode == 0, f"type {file_type}: status {run.returncode}: {run.stderr!r}")
        lines = run.stdout.decode().split("\r\n")
        check(lines[0] == "130,3", f"type {file_type}: tempo and kit: {lines[0]!r}")
        steps = lambda on: ",".join("True" if s in on else "False" for s in range(16))
        check(lines[1] == f"false,1,110,{steps({0, 8})},64,127,30,0,0,0", f"type {file_type}: kick: {lines[1]!r}")
        check(lines[2] == f"false,3,95,{steps({4, 12})},64,77,64,127,0,0", f"type {file_type}: snare: {lines[2]!r}")
        check(lines[3] == f"false,7,70,{steps(range(0, 16, 2))},64,105,84,31,0,0",
              f"type {file_type}: hi-hat: {lines[3]!r}")
        check(lines[4].startswith("false,-1,"), f"type {file_type}: a fourth track: {lines[4]!r}")
        said = run.stderr.decode().strip()
        check(said == "3 notes in the drum part; bar 1 taken; 1 off the 16th grid moved to the nearest",
              f"type {file_type}: said {said!r}")
finally:
    shutil.rmtree(folder)

finish()
