"""The game's sounds, written as WAV files (16-bit mono PCM) under content/sounds/: the engine's
hum, which loops and whose pitch the game follows to the engine speed, the horn, the door chime,
the click of a button and the car kit's knock of a collision
and squeal of a skid."""

import math
import os
import struct

from .randomness import Rng
from .writer import CONTENT

RATE = 22050


def write_wav(name, samples):
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(s * 32767)))))
                      for s in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(frames)) + b"WAVE" + \
        b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16) + \
        b"data" + struct.pack("<I", len(frames))
    path = os.path.join(CONTENT, "sounds", name + ".wav")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(header + frames)


def engine_hum():
    """One second that loops without a click: every partial makes whole turns in it."""
    out = []
    for i in range(RATE):
        t = i / RATE
        s = 0.45 * math.sin(2 * math.pi * 55 * t) + 0.25 * math.sin(2 * math.pi * 110 * t) + \
            0.12 * math.sin(2 * math.pi * 165 * t) + 0.08 * math.sin(2 * math.pi * 330 * t)
        out.append(0.6 * s * (1 + 0.15 * math.sin(2 * math.pi * 11 * t)))
    return out


def horn():
    """Two notes held: half a second holds whole periods of both, so the horn loops without a
    seam for as long as it is held."""
    n = int(RATE * 0.5)
    return [sum(math.copysign(1, math.sin(2 * math.pi * f * i / RATE)) * 0.18 for f in (370, 466))
            for i in range(n)]


def door_chime():
    out = []
    for f in (880, 698.5):
        for i in range(int(RATE * 0.45)):
            t = i / RATE
            out.append(0.5 * math.exp(-t * 5) * math.sin(2 * math.pi * f * t))
    return out


def click():
    n = int(RATE * 0.03)
    return [0.6 * math.exp(-i / (RATE * 0.004)) * math.sin(2 * math.pi * 1800 * i / RATE)
            for i in range(n)]


def crash():
    """A short knock: a thud under a burst of noise, both dying away fast."""
    rng = Rng(91)
    n = int(RATE * 0.35)
    out = []
    for i in range(n):
        t = i / RATE
        noise = rng.uniform(-1, 1)
        out.append(math.exp(-t * 14) * (0.5 * math.sin(2 * math.pi * 70 * t) + 0.35 * noise))
    return out


def skid():
    """A tyre's short squeal: two close high notes wavering, fading in and out."""
    n = int(RATE * 0.25)
    out = []
    for i in range(n):
        t = i / RATE
        env = min(1, t / 0.03) * min(1, (0.25 - t) / 0.08)
        f = 1250 + 60 * math.sin(2 * math.pi * 9 * t)
        out.append(env * 0.3 * (math.sin(2 * math.pi * f * t) + 0.5 * math.sin(2 * math.pi * 1.5 * f * t)))
    return out


def write_sounds():
    write_wav("engine", engine_hum())
    write_wav("horn", horn())
    write_wav("door_chime", door_chime())
    write_wav("click", click())
    write_wav("crash", crash())
    write_wav("skid", skid())
