# SPDX-License-Identifier: GPL-3.0-or-later
"""What the MIDI file checks share: their failures, told at the end, and a
GS drum setup message (DT1) as mido holds an exclusive message's data."""
import sys

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def roland(address, value):
    body = [*address, value]
    return [0x41, 0x10, 0x42, 0x12, *body, (128 - sum(body) % 128) % 128]


def finish():
    for f in failures:
        print("FAIL:", f)
    sys.exit(1 if failures else 0)
