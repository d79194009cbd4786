"""The missions and free maps: which city each is played in, its route of stops, its time limit
and its gain. Each becomes one set-up of its city's `LevelSelector`."""

from .pace import START, hop_seconds, route_seconds
from .randomness import Rng
from .rounding import ceil5
from .streets import drive

# The city scene of each mission, in mission order.
MISSION_SCENES = ["SEHIR GUNDUZ", "SEHIR KARLI", "SEHIR GECE"] * 5 + [
    "SEHIR GUNDUZ", "SEHIR GECE", "SEHIR KARLI", "SEHIR GUNDUZ", "SEHIR GECE",
    "SEHIR KARLI", "SEHIR GUNDUZ", "SEHIR GECE", "SEHIR KARLI", "SEHIR GUNDUZ",
    "SEHIR KARLI", "SEHIR GECE", "SEHIR GUNDUZ", "SEHIR KARLI", "SEHIR GECE"]
FREE_MAPS = ["FREE 1", "FREE 2", "FREE 3"]
FREE_MAP_SCENES = ["SEHIR GUNDUZ", "SEHIR GECE", "SEHIR KARLI"]

FREE_MAP_STOPS = 12
FREE_MAP_GAIN = {"FREE 1": 60, "FREE 2": 80, "FREE 3": 100}
FREE_TIME_MARGIN = 1.3


def mission_margin(n):
    """From 2x at mission 1 down to 1.4x at mission 30."""
    return 2.0 - 0.6 * (n - 1) / 29


def mission_stop_count(n):
    return 3 + (n - 1) // 5


def mission_gain(n):
    return 250 + 50 * (n - 1)


def candidate_route(city, count, rng):
    """A start and `count` different stops, each drawn from the five nearest to the last."""
    start = city.free_place(rng, keep=False)
    chosen = []
    here = start
    for _ in range(count):
        options = sorted((drive(here, pos).length, i)
                         for i, (_, pos) in enumerate(city.stops) if i not in chosen)
        i = rng.choice(options[:5])[1]
        chosen.append(i)
        here = city.stops[i][1]
    return start, chosen


def add_mission(city, n, previous_time):
    """The route of mission n: of 60 drawn routes, the one whose time limit is the least that
    still exceeds the previous mission's, so that limits grow with the mission number."""
    rng = Rng(city.settings["seed"] * 1000 + n)
    count = mission_stop_count(n)
    options = []
    for _ in range(60):
        start, chosen = candidate_route(city, count, rng)
        seconds = route_seconds(start, [city.stops[i][1] for i in chosen])
        options.append((ceil5(seconds * mission_margin(n)), start, chosen))
    above = [o for o in options if o[0] > previous_time]
    limit, start, chosen = (min(above, key=lambda o: o[0]) if above
                            else max(options, key=lambda o: o[0]))
    city.taken.append(start)
    city.setups.append((str(n), dict(start=start, stops=chosen, time=limit,
                                     gain=mission_gain(n), free=False, timeGain=0)))
    return limit


def add_free_map(city, identifier):
    rng = Rng(city.settings["seed"] * 1000 + 900)
    start = city.free_place(rng)
    indexes = list(range(len(city.stops)))
    rng.shuffle(indexes)
    chosen = indexes[:FREE_MAP_STOPS]
    pos = [city.stops[i][1] for i in chosen]
    longest = max(hop_seconds(a, b) for a in pos for b in pos if a is not b)
    time_gain = ceil5(longest * FREE_TIME_MARGIN)
    first = START + hop_seconds(start, pos[0])
    city.setups.append((identifier, dict(start=start, stops=chosen,
                                         time=max(time_gain, ceil5(first * 1.5)),
                                         gain=FREE_MAP_GAIN[identifier], free=True,
                                         timeGain=time_gain)))


def add_all(cities):
    """Adds every mission, in order, and every free map to the cities they are played in."""
    previous = 0
    for n, scene in enumerate(MISSION_SCENES, start=1):
        previous = add_mission(cities[scene], n, previous)
    for identifier, scene in zip(FREE_MAPS, FREE_MAP_SCENES):
        add_free_map(cities[scene], identifier)


def cards(cities):
    """What each mission's card in the menu tells of it, by mission number: its stops, its
    time limit in seconds and its gain."""
    found = {}
    for city in cities.values():
        for identifier, s in city.setups:
            if not s["free"]:
                found[int(identifier)] = dict(stops=len(s["stops"]), time=s["time"],
                                              gain=s["gain"])
    return [found[n] for n in range(1, len(MISSION_SCENES) + 1)]
