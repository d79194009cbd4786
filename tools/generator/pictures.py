"""The interface's pictures, written as PNG files under content/pictures/: buttons, panels, the
loading screen's background and bar, the garage's stat bar, the lock of a closed mission,
the sound switch's two faces, the horn button, the play sign of a video offer, the car kit's
speedometer and the camera's lens dirt. Small pictures, stretched to their elements; the
button and the panel in nine slices, so that their rounded corners stay sharp."""

import math
import os
import struct
import zlib

from .writer import CONTENT


def write_png(name, width, height, pixel):
    """`pixel(x, y)` gives (r, g, b, a) in 0..255, rows from the top."""
    rows = b"".join(b"\0" + bytes(v for x in range(width) for v in pixel(x, y))
                    for y in range(height))

    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body +
                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

    data = (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))
    path = os.path.join(CONTENT, "pictures", name + ".png")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def _rounded(width, height, radius, fill, edge, edge_width=2):
    def pixel(x, y):
        dx = max(radius - x, 0, x - (width - 1 - radius))
        dy = max(radius - y, 0, y - (height - 1 - radius))
        d = (dx * dx + dy * dy) ** 0.5
        if d > radius:
            return (0, 0, 0, 0)
        inner = d > radius - edge_width or x < edge_width or y < edge_width or \
            x >= width - edge_width or y >= height - edge_width
        return edge if inner else fill(x, y)
    return pixel


CLEAR = (0, 0, 0, 0)
BUTTON_BORDER = 16
PANEL_BORDER = 20
INK = (240, 240, 235, 255)


def _lock(x, y):
    """A padlock: a shackle over a body, on a clear ground (48 x 48)."""
    dx, dy = x - 23.5, y - 20
    ring = (dx * dx + dy * dy) ** 0.5
    if y < 22 and 8 <= ring <= 13:
        return (230, 190, 60, 255)
    if 20 <= y <= 42 and 8 <= x <= 39:
        keyhole = (x - 23.5) ** 2 + (y - 29) ** 2 <= 9 or (22 <= x <= 25 and 29 <= y <= 36)
        return (60, 45, 20, 255) if keyhole else (230, 190, 60, 255)
    return CLEAR


def _speaker(x, y):
    """A loudspeaker's body and cone, facing right (48 x 48); None outside it."""
    if 8 <= x <= 16 and 18 <= y <= 30:
        return INK
    if 16 < x <= 26 and abs(y - 24) <= 6 + (x - 16):
        return INK
    return None


def _sound_on(x, y):
    body = _speaker(x, y)
    if body:
        return body
    d = ((x - 20) ** 2 + (y - 24) ** 2) ** 0.5
    if x > 28 and (10 <= d - 0 <= 12.5 or 16 <= d <= 18.5) and abs(y - 24) < (x - 20):
        return INK
    return CLEAR


def _sound_off(x, y):
    body = _speaker(x, y)
    if body:
        return body
    if 30 <= x <= 42 and 18 <= y <= 30 and (abs((x - 30) - (y - 18)) <= 1 or
                                             abs((x - 30) - (30 - y)) <= 1):
        return (230, 80, 70, 255)
    return CLEAR


def _horn(x, y):
    """A bulb horn on a round dark button (64 x 64): the rubber bulb, a thin tube and a bell
    that flares open to the right."""
    dx, dy = x - 31.5, y - 31.5
    d = (dx * dx + dy * dy) ** 0.5
    if d > 31:
        return CLEAR
    if d > 29:
        return (200, 170, 60, 255)
    gold = (240, 200, 70, 255)
    if (x - 15) ** 2 + dy * dy <= 49:
        return (200, 60, 50, 255)
    if 20 <= x <= 36 and abs(dy) <= 2:
        return gold
    if 36 < x <= 52 and abs(dy) <= 2 + ((x - 36) / 16) ** 2 * 12:
        return gold if x < 51 else (170, 130, 40, 255)
    return (30, 36, 50, 230)


def _dial(x, y):
    """The speedometer's face (256 x 256): a dark disc, a scale of ticks from the nine
    o'clock (at rest) clockwise round to the six o'clock (top speed), its last part red."""
    dx, dy = x - 127.5, y - 127.5
    d = math.hypot(dx, dy)
    if d > 126:
        return CLEAR
    if d > 121:
        return (200, 170, 60, 255)
    # Screen angle clockwise from the nine o'clock, 0 to 360.
    a = (math.degrees(math.atan2(dy, dx)) - 180) % 360
    if a <= 270:
        major = abs(a / 27 - round(a / 27)) * 27 < 1.6
        minor = abs(a / 13.5 - round(a / 13.5)) * 13.5 < 1.0
        red = a > 216
        if (major and 92 < d < 116) or (minor and 104 < d < 116):
            return (230, 70, 60, 255) if red else INK
        if 114 <= d <= 116:
            return (230, 70, 60, 255) if red else (150, 150, 160, 255)
    if d < 10:
        return (200, 170, 60, 255)
    return (20, 24, 34, 235)


def _needle(x, y):
    """The speedometer's pointer (256 x 256), pointing up from the centre when not turned."""
    dx = x - 127.5
    if 24 <= y <= 128 and abs(dx) <= 1 + (y - 24) * 0.035:
        return (240, 80, 50, 255)
    return CLEAR


# Soft smudges on a clear ground, as on a camera's lens seen against the light (128 x 72).
_SMUDGES = [(18, 14, 9), (40, 52, 12), (77, 20, 7), (96, 47, 14), (118, 10, 6), (60, 34, 5)]


def _lens_dirt(x, y):
    a = 0.0
    for cx, cy, r in _SMUDGES:
        d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
        a = max(a, max(0.0, 1 - d / r) ** 2)
    return (255, 250, 235, int(80 * a))


def _steer(pointing):
    """A round dark button (64 x 64) with a white arrow pointing left (-1) or right (1)."""
    def pixel(x, y):
        dx, dy = x - 31.5, y - 31.5
        d = (dx * dx + dy * dy) ** 0.5
        if d > 31:
            return CLEAR
        if d > 29:
            return (200, 200, 210, 255)
        ax = dx * pointing          # along the arrow, tip at +18
        if -14 <= ax <= 18 and abs(dy) <= (18 - ax) * 0.75 and (ax >= 2 or abs(dy) <= 5):
            return (245, 245, 250, 255)
        return (30, 36, 50, 200)
    return pixel


def _video(x, y):
    """A video's play sign (48 x 48): a white triangle pointing right on a red rounded
    square, for the offers that play a video."""
    dx = max(8 - x, 0, x - 39)
    dy = max(8 - y, 0, y - 39)
    if dx * dx + dy * dy > 64:
        return CLEAR
    if 17 <= x <= 35 and abs(y - 23.5) <= (35 - x) * 0.6:
        return (245, 245, 250, 255)
    return (200, 50, 50, 255)


def _pedal(light):
    """A pedal (48 x 80): a ribbed plate in a frame, green for the throttle, red for the
    brake."""
    def pixel(x, y):
        if x < 2 or x > 45 or y < 2 or y > 77:
            return (200, 200, 210, 255)
        if 6 <= x <= 41 and (y - 6) % 10 < 5 and 6 <= y <= 73:
            return light
        return (30, 36, 50, 210)
    return pixel


def write_pictures():
    # Drawn in nine slices: BUTTON_BORDER and PANEL_BORDER pixels at each side keep their size.
    write_png("button", 96, 48, _rounded(
        96, 48, 14, lambda x, y: (238 - y, 238 - y, 230 - y, 255), (90, 90, 96, 255), 3))
    # Solid, so that nothing under a panel shows through it.
    write_png("panel", 96, 96, _rounded(
        96, 96, 18, lambda x, y: (24, 30, 44, 255), (200, 170, 60, 255), 4))
    write_png("loading_background", 4, 64,
              lambda x, y: (14 + y // 4, 26 + y // 3, 52 + y, 255))
    write_png("stat_bar", 64, 8,
              lambda x, y: (90 + x, 200, 110, 255) if 0 < y < 7 else (40, 110, 60, 255))
    write_png("lock", 48, 48, _lock)
    write_png("lens_dirt", 128, 72, _lens_dirt)
    write_png("sound_on", 48, 48, _sound_on)
    write_png("sound_off", 48, 48, _sound_off)
    write_png("horn", 64, 64, _horn)
    write_png("steer_left", 64, 64, _steer(-1))
    write_png("steer_right", 64, 64, _steer(1))
    write_png("throttle", 48, 80, _pedal((90, 200, 110, 255)))
    write_png("brake", 48, 80, _pedal((220, 80, 70, 255)))
    write_png("video", 48, 48, _video)
    write_png("speedometer_dial", 256, 256, _dial)
    write_png("speedometer_pointer", 256, 256, _needle)
    write_png("loading_bar", 64, 8,
              lambda x, y: (250, 150 + x, 30, 255) if 0 < y < 7 else (180, 90, 20, 255))
