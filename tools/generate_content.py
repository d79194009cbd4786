#!/usr/bin/env python3
"""Writes the game's content pack under content/: the build list, the start-up, menu and city
scenes, the bus and bus-stop templates, the language table, and the meshes, pictures and
sounds.

Run from the repository root: python3 tools/generate_content.py

Each kind of content has its module in tools/generator/; this file only decides what is written
where. The output depends on nothing but these files: every random choice comes from a seeded
generator of our own, so a run writes the same files byte for byte.
"""

from generator import missions
from generator.bus_pictures import write_bus_pictures
from generator.bus_templates import BUS_MODELS, BUSSES, bus_template
from generator.car_kit_scene import (SCENE as CAR_KIT_SCENE, car_kit_scene,
                                     collision_sound_template, skid_sound_template)
from generator.city import CITIES, City
from generator.city_scene import city_scene
from generator.menu_scene import menu_scene
from generator.meshes import write_meshes
from generator.pictures import write_pictures
from generator.sounds import write_sounds
from generator.startup_scene import startup_scene
from generator.stop_template import stop_template
from generator.languages import language_table
from generator.writer import write, write_text


def main():
    cities = {name: City(name, settings) for name, settings in CITIES.items()}
    missions.add_all(cities)

    # The car kit's demo comes after every scene the bus game counts by position.
    write("build.json", {"scenes": ["Startup", "0-Menu"] + list(CITIES) + [CAR_KIT_SCENE]})
    write("scenes/Startup.json", startup_scene())
    write("scenes/0-Menu.json", menu_scene(missions.cards(cities)))
    for name, city in cities.items():
        write("scenes/%s.json" % name, city_scene(city))
    write("templates/bus_stop.json", stop_template("bus_stop", along_x=False))
    write("templates/bus_stop_x.json", stop_template("bus_stop_x", along_x=True))
    for name in BUSSES:
        write("templates/%s.json" % name, bus_template(name, BUS_MODELS[name]))
    write("scenes/%s.json" % CAR_KIT_SCENE, car_kit_scene())
    write("templates/collision_sound.json", collision_sound_template())
    write("templates/skid_sound.json", skid_sound_template())
    write_text("text/languages.txt", language_table())
    write_meshes(cities)
    write_pictures()
    write_bus_pictures(BUS_MODELS)
    write_sounds()

    for name, city in cities.items():
        for identifier, s in city.setups:
            print("%-13s %-7s stops %2d  time %4d s  gain %4d  timeGain %3d" % (
                name, identifier, len(s["stops"]), s["time"], s["gain"], s["timeGain"]))


if __name__ == "__main__":
    main()
