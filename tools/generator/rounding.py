"""Rounding of the numbers the files hold."""

import math


def r3(v):
    """Rounds for the files, so that they hold no float noise."""
    return round(v, 3) + 0.0


def ceil5(seconds):
    return int(5 * math.ceil(seconds / 5.0))
