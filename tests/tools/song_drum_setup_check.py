#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""pulsimo-render --format mid --into SONG.mid: the pattern's drum setup put
into a copy of a song written by mido, read back with mido as a DAW would:
every event outside the drum setup as it was, at its own time (from the first
note on, moved by whole bars where the setup needed room), the new drum setup
the pattern's own, 20 ms apart."""
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import mido

sys.dont_write_bytecode = True  # nothing written beside the sources
from gs_check import check, finish, roland  # noqa: E402

RENDER = sys.argv[1]


GS_RESET = [0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41]


def is_drum_setup(m):
    return m.type == "sysex" and len(m.data) == 9 and list(m.data[:4]) == [0x41, 0x10, 0x42, 0x12] and m.data[4] == 0x41


def song(path, own_setup_at):
    """Tempo 100, 3/4; a GS Reset and the kit first; the song's own drum setup
    (an NRPN and a drum setup message) at own_setup_at, if any; a piano and
    drums from beat 2 of bar 1 (tick 480), with an NRPN change later on."""
    mid = mido.MidiFile(type=1, ticks_per_beat=480)
    meta = mido.MidiTrack()
    meta += [mido.MetaMessage("track_name", name="Song"), mido.MetaMessage("set_tempo", tempo=600000),
             mido.MetaMessage("time_signature", numerator=3, denominator=4),
             mido.MetaMessage("set_tempo", tempo=400000, time=1440), mido.MetaMessage("end_of_track", time=960)]
    events = [(0, mido.Message("sysex", data=GS_RESET)), (0, mido.Message("program_change", channel=9, program=16)),
              (0, mido.Message("control_change", channel=0, control=7, value=90))]
    if own_setup_at is not None:
        events += [(own_setup_at, mido.Message("control_change", channel=9, control=c, value=v))
                   for c, v in ((99, 0x1A), (98, 38), (6, 30))]
        events += [(own_setup_at + 10, mido.Message("sysex", data=roland([0x41, 0x04, 36], 5)))]
    for k in range(6):
        tick = 480 + k * 240
        events += [(tick, mido.Message("note_on", channel=9, note=36 if k % 2 == 0 else 38, velocity=100)),
                   (tick + 60, mido.Message("note_off", channel=9, note=36 if k % 2 == 0 else 38)),
                   (tick, mido.Message("note_on", channel=0, note=60 + k, velocity=80)),
                   (tick + 200, mido.Message("note_off", channel=0, note=60 + k))]
    events += [(1200, mido.Message("control_change", channel=9, control=c, value=v))
               for c, v in ((99, 0x1C), (98, 38), (6, 100))]  # a pan change in the song: it stays
    events.sort(key=lambda e: e[0])
    track = mido.MidiTrack()
    now = 0
    for tick, message in events:
        track.append(message.copy(time=tick - now))
        now = tick
    mid.tracks += [meta, track]
    mid.save(path)


def absolute(track):
    now, out = 0, []
    for m in track:
        now += m.time
        out.append((now, m))
    return out


def old_setup(events, first_note):
    """The drum setup before the first note: its exclusive messages and drum NRPNs."""
    out = set()
    for i, (tick, m) in enumerate(events):
        if tick > first_note or (m.type == "note_on" and m.velocity > 0):
            break
        if is_drum_setup(m) or (m.type == "control_change" and m.channel == 9 and m.control in (99, 98, 6)):
            out.add(i)
    return out


folder = Path(tempfile.mkdtemp(prefix="pulsimo-song-setup-check-"))
try:
    pattern = folder / "p.dat"
    lines = ["120,0", "false,1,100" + ",True" * 16 + ",60,90,20,0,0,0",
             "false,3,100" + ",False" * 16 + ",70,80,100,10,5,0"]
    lines += ["false,-1,100" + ",False" * 16 + ",0,0,0,0,0,0"] * 6
    pattern.write_bytes(("\r\n".join(lines) + "\r\n").encode())
    syx = subprocess.run([RENDER, "--format", "syx", str(pattern)], capture_output=True, timeout=60).stdout
    wanted = [mido.Message("sysex", data=d.data) for d in mido.parse_all(syx)]

    # In place of its own setup where that has room; in a bar (3/4 at tempo 100) in front of the first note where not.
    for name, own_at, bars in (("room", 40, 0), ("none", None, 1), ("tight", 470, 1)):
        path, out = folder / f"{name}.mid", folder / f"{name}-out.mid"
        song(path, own_at)
        run = subprocess.run([RENDER, "--format", "mid", "--into", str(path), str(pattern), "-o", str(out)],
                             capture_output=True, timeout=60)
        check(run.returncode == 0, f"{name}: status {run.returncode}: {run.stderr!r}")
        if run.returncode != 0:
            continue
        before, after = mido.MidiFile(path), mido.MidiFile(out)
        check(after.type == before.type and after.ticks_per_beat == before.ticks_per_beat, f"{name}: header")
        shift = bars * 3 * 480
        # The song's first note (tick 480, on track 1) and all after it move; nothing at its tick comes before it.
        first = 480
        for t, (old, new) in enumerate(zip(before.tracks, after.tracks)):
            old, new = absolute(old), absolute(new)
            gone = old_setup(old, first)
            kept_old = [(tick + (shift if tick >= first else 0), m) for i, (tick, m) in enumerate(old) if i not in gone]
            put = [(tick, m) for tick, m in new if is_drum_setup(m)]
            kept_new = [(tick, m) for tick, m in new if not is_drum_setup(m)]
            same = lambda events: [(tk, m.copy(time=0)) for tk, m in events]  # at its own tick, its own bytes
            check(same(kept_old) == same(kept_new),
                  f"{name}, track {t}: the other events moved or changed:\n{kept_old}\n{kept_new}")
            if t == 1:
                check([m.data for _, m in put] == [m.data for m in wanted], f"{name}: the setup put in: {put}")
                ticks = [tk for tk, _ in put]
                # 20 ms at tempo 100 (600,000 us a beat of 480 ticks) is 16 ticks.
                check(all(b - a >= 16 for a, b in zip(ticks, ticks[1:])), f"{name}: spacing {ticks}")
                check(ticks and ticks[0] >= (own_at if bars == 0 else 480), f"{name}: starts at {ticks[:1]}")
                check(ticks and ticks[-1] < 480 + shift, f"{name}: ends at {ticks[-1:]} before the first note")
        said = run.stderr.decode()
        check(said.startswith(f"Drum setup put into {name}.mid: {len(wanted)} messages"), f"{name}: said {said!r}")
finally:
    shutil.rmtree(folder)

finish()
