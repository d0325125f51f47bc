#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""pulsimo-render --module xg, read back by mido: XG System On first, the kit
by bank select and program change, the eleven drum NRPNs before each note,
the first note at least 50 ms after System On; and the pattern file it
writes keeps the five XG values and the tenth line; and the drum setup as
XG's parameter changes, in a file of its own and in the MIDI file's setup bar."""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import mido

sys.dont_write_bytecode = True  # nothing written beside the sources
from gs_check import check, finish  # noqa: E402

RENDER = sys.argv[1]
STEPS = ",".join("True" if s == 0 else "False" for s in range(16))
EMPTY = ",".join(["False"] * 16)
# SFX Kit 1 (index 9), a kick with its six and its five XG values.
PATTERN = "\r\n".join(["999,9", f"false,1,100,{STEPS},60,110,20,30,40,50,21,22,23,24,25"] +
                      [f"false,-1,100,{EMPTY},0,0,0,0,0,0,64,64,64,64,64"] * 7 + ["xg", ""])

folder = Path(tempfile.mkdtemp(prefix="pulsimo-xg-file-check-"))
try:
    dat = folder / "xg.dat"
    dat.write_bytes(PATTERN.encode())
    mid = folder / "xg.mid"
    run = subprocess.run([RENDER, "--module", "xg", "--format", "mid", "-o", str(mid), str(dat)],
                         capture_output=True, timeout=60)
    check(run.returncode == 0, f"mid: status {run.returncode}: {run.stderr!r}")
    seconds, tempo, events = 0.0, 500000, []
    for message in mido.merge_tracks(mido.MidiFile(mid).tracks):
        seconds += mido.tick2second(message.time, mido.MidiFile(mid).ticks_per_beat, tempo)
        if message.type == "set_tempo":
            tempo = message.tempo
        elif not message.is_meta:
            events.append((seconds, message))
    check(events and events[0][1].type == "sysex" and list(events[0][1].data) == [0x43, 0x10, 0x4C, 0, 0, 0x7E, 0],
          f"XG System On first: {events[:1]}")
    first_note = next((i for i, (_, m) in enumerate(events) if m.type == "note_on" and m.velocity > 0), None)
    check(first_note is not None, "a note")
    if first_note is not None:
        check(events[first_note][0] - events[0][0] >= 0.05, f"50 ms after System On: {events[first_note][0]}")
        burst = [m for _, m in events[first_note - 37:first_note]]
        controls = [(m.control, m.value) for m in burst if m.type == "control_change"]
        check(controls[:2] == [(0, 126), (32, 0)], f"SFX 1's bank: {controls[:2]}")
        check([m.program for m in burst if m.type == "program_change"] == [0], "SFX 1's program")
        nrpns = [(controls[i][1], controls[i + 2][1]) for i in range(2, len(controls) - 1, 3)
                 if controls[i][0] == 99]
        check(nrpns == [(0x14, 21), (0x15, 22), (0x16, 23), (0x17, 24), (0x18, 60), (0x19, 25), (0x1A, 110),
                        (0x1C, 20), (0x1D, 30), (0x1E, 40), (0x1F, 50)], f"the eleven NRPNs: {nrpns}")

    # The drum setup: XG's twelve parameter changes of the kick, in a file of
    # its own and in the MIDI file's setup bar, 20 ms apart, and no NRPN in the hits.
    values = [(0x00, 60), (0x01, 25), (0x02, 110), (0x04, 20), (0x05, 30), (0x06, 40), (0x07, 50), (0x0B, 21),
              (0x0C, 22), (0x0D, 23), (0x0E, 24), (0x0F, 24)]
    wanted = b"".join(bytes([0xF0, 0x43, 0x10, 0x4C, 0x30, 36, p, v, 0xF7]) for p, v in values)
    run = subprocess.run([RENDER, "--module", "xg", "--format", "syx", str(dat)], capture_output=True, timeout=60)
    check(run.returncode == 0 and run.stdout == wanted, f"syx: {run.stdout.hex()}")
    run = subprocess.run([RENDER, "--module", "xg", "--format", "mid", "--drum-setup", "-o", str(mid), str(dat)],
                         capture_output=True, timeout=60)
    check(run.returncode == 0, f"mid with the drum setup: status {run.returncode}: {run.stderr!r}")
    seconds, tempo, timed = 0.0, 500000, []
    song = mido.MidiFile(mid)
    for message in mido.merge_tracks(song.tracks):
        seconds += mido.tick2second(message.time, song.ticks_per_beat, tempo)
        if message.type == "set_tempo":
            tempo = message.tempo
        elif not message.is_meta:
            timed.append((seconds, message))
    setup = [(t, m) for t, m in timed[1:] if m.type == "sysex"]
    check([bytes([0xF0, *m.data, 0xF7]) for _, m in setup] == [wanted[i:i + 9] for i in range(0, len(wanted), 9)],
          f"the setup bar's drum setup: {setup}")
    check(all(b[0] - a[0] >= 0.0199 for a, b in zip(setup, setup[1:])), "20 ms apart")
    check(not any(m.type == "control_change" and m.control in (98, 99, 6) for _, m in timed), "no NRPN")

    run = subprocess.run([RENDER, "--module", "xg", "--format", "dat", str(dat)], capture_output=True, timeout=60)
    check(run.returncode == 0 and run.stdout.decode() == PATTERN, f"the pattern file again: {run.stdout!r}")
    run = subprocess.run([RENDER, "--format", "dat", str(dat)], capture_output=True, timeout=60)
    lines = PATTERN.split("\r\n")
    gs = "\r\n".join([lines[0]] + [",".join(line.split(",")[:25]) for line in lines[1:9]]) + "\r\n"
    check(run.returncode == 0 and run.stdout.decode() == gs, f"for GS: {run.stdout!r}")
finally:
    shutil.rmtree(folder)
finish()
