#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs the examples of pulsimo-render(1) as written, in a folder of their own
with a groove.dat, all but those that need a sound card (--play)."""
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

MAN, RENDER = Path(sys.argv[1]), str(Path(sys.argv[2]).resolve())
examples = []
lines = MAN.read_text().splitlines()
in_examples = False
for line in lines:
    if line.startswith(".SH"):
        in_examples = line.strip() == ".SH EXAMPLES"
    elif in_examples and line.startswith(".B pulsimo-render"):
        examples.append(line[3:].replace("\\-", "-"))

failures = []
folder = Path(tempfile.mkdtemp(prefix="pulsimo-man-examples-"))
try:
    groove = ["120,0", "false,1,100" + ",True,False,False,False" * 4 + ",64,127,64,0,0,0"]
    groove += ["false,-1,100" + ",False" * 16 + ",0,0,0,0,0,0"] * 7
    (folder / "groove.dat").write_bytes(("\r\n".join(groove) + "\r\n").encode())
    run = 0
    for example in examples:
        words = shlex.split(example)
        if any(w.startswith("--play") for w in words):
            continue
        run += 1
        done = subprocess.run([RENDER, *words[1:]], cwd=folder, capture_output=True, timeout=120)
        if done.returncode != 0:
            failures.append(f"{example}: exit {done.returncode} {done.stderr!r}")
    if run == 0:
        failures.append("no example found to run")
finally:
    shutil.rmtree(folder)

for failure in failures:
    print(failure)
print(f"man examples: {0 if failures else 1} passed, {1 if failures else 0} failed")
sys.exit(1 if failures else 0)
