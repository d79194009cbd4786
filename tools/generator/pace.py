"""The careful driver that time limits are made for: how long a way along the lanes takes."""

from .streets import drive

STRAIGHT_SPEED = 8.0
TURN_SPEED = 4.0
TURN_SLOWING = 2.0     # s lost slowing from the straight speed to the turn speed and back
STOP_AND_GO = 12.0     # s lost braking to a standstill in a zone, settling and pulling away
BOARDING = 4.0
START = 5.0            # s: the first stop opens after 1 s, and the bus starts from rest


def drive_seconds(way):
    return ((way.length - way.arcs) / STRAIGHT_SPEED + way.arcs / TURN_SPEED
            + TURN_SLOWING * way.turns)


def hop_seconds(a, b):
    """A careful driver's time from `a` to a stop at `b`, the stop and its boarding included."""
    return drive_seconds(drive(a, b)) + STOP_AND_GO + BOARDING


def route_seconds(start, stops):
    total = START
    here = start
    for s in stops:
        total += hop_seconds(here, s)
        here = s
    return total
