"""The bus bodies' textures, one picture per body texture of `BUS_MODELS`, written beside the
interface's pictures. Each face of a body maps the whole picture, so each is a pattern that
reads on a side, a front and a roof alike."""

import math

from .pictures import write_png


def _stripes(x, y):
    band = (y // 8) % 4
    return [(235, 235, 230), (200, 40, 40), (235, 235, 230), (30, 70, 160)][band] + (255,)


def _city(x, y):
    # A skyline along the lower half, on a pale sky.
    height = 28 + int(10 * math.sin(x * 0.9) + 8 * math.sin(x * 0.23 + 1))
    if y > 64 - height // 2 - 8:
        lit = (x % 6 in (2, 3)) and (y % 6 in (2, 3))
        return (250, 220, 120, 255) if lit else (40, 50, 80, 255)
    return (150, 200, 240, 255)


def _classic(x, y):
    return (230, 220, 190, 255) if 26 <= y <= 36 else (190, 25, 30, 255)


def _advert(x, y):
    if 16 <= y <= 48 and 8 <= x <= 56:
        return (250, 200, 40, 255) if (x // 8 + y // 8) % 3 else (30, 30, 30, 255)
    return (40, 120, 200, 255)


def _lettering(x, y):
    if 24 <= y <= 40:
        return (20, 20, 20, 255) if (x % 10 < 6 and 27 <= y <= 37) else (250, 200, 20, 255)
    return (250, 200, 20, 255)


def _checker(x, y):
    return (240, 240, 240, 255) if (x // 8 + y // 8) % 2 else (30, 30, 30, 255)


def _wave(x, y):
    crest = 32 + 10 * math.sin(x / 64 * 2 * math.pi * 2)
    if abs(y - crest) < 5:
        return (20, 160, 200, 255)
    return (230, 240, 245, 255) if y < crest else (20, 80, 140, 255)


def _metro(x, y):
    if 28 <= y <= 34:
        return (230, 60, 40, 255)
    if 36 <= y <= 38:
        return (250, 250, 250, 255)
    return (150, 155, 160, 255)


def _carbon(x, y):
    weave = ((x // 4) + (y // 4)) % 2
    shade = 40 + (x % 4 + y % 4) * 4 if weave else 25 + (x % 4) * 3
    return (shade, shade, shade + 4, 255)


def _flame(x, y):
    tongue = 40 - 14 * abs(math.sin(x / 64 * math.pi * 4)) - 6 * math.sin(x * 0.7)
    if y > tongue:
        heat = min(1.0, (y - tongue) / 24)
        return (250, int(200 - 150 * heat), int(40 * (1 - heat)), 255)
    return (25, 25, 30, 255)


PATTERNS = {"stripes": _stripes, "city": _city, "classic": _classic, "advert": _advert,
            "lettering": _lettering, "checker": _checker, "wave": _wave, "metro": _metro,
            "carbon": _carbon, "flame": _flame}


def write_bus_pictures(models):
    for model in models.values():
        for name in model["textures"]:
            write_png(name, 64, 64, PATTERNS[name.split("_")[-1]])
