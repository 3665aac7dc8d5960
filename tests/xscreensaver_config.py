#!/usr/bin/env python3
"""The xscreensaver settings file: well-formed XML in the shape xscreensaver's own hacks' files have
(every element, attribute and nesting one of theirs, from Debian's xscreensaver-data), named for
the program, and every command line its dialog can make from it taken by the program.

Usage: xscreensaver_config.py SETTINGS.xml ORVANTILEX [CONFIG_DIR]
CONFIG_DIR holds other hacks' files (default /usr/share/xscreensaver/config); without any the
comparison with them cannot run and the test ends with status 77 after the rest.
"""
import glob
import itertools
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

SKIP = 77
failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message, file=sys.stderr)


def walk(element, parent_tag, seen):
    """Records, for every element under element: its tag, its attributes and its parent's tag."""
    for child in element:
        entry = seen.setdefault(child.tag, {"attributes": set(), "parents": set()})
        entry["attributes"].update(child.attrib)
        entry["parents"].add(parent_tag)
        walk(child, child.tag, seen)


def main():
    if len(sys.argv) not in (3, 4):
        print(__doc__, file=sys.stderr)
        return 2
    path, program = sys.argv[1], sys.argv[2]
    config_dir = sys.argv[3] if len(sys.argv) == 4 else "/usr/share/xscreensaver/config"

    try:
        tree = ET.parse(path)
    except ET.ParseError as error:
        fail(f"{path} is not well-formed XML: {error}")
        return 1
    root = tree.getroot()
    if root.tag != "screensaver":
        fail(f"the root element is <{root.tag}>, not <screensaver>")
    # xscreensaver finds a hack's file by the first word of its command in programs:.
    if root.get("name") != os.path.basename(program):
        fail(f"name is '{root.get('name')}', not the program's name '{os.path.basename(program)}'")
    if not root.get("_label"):
        fail("the screensaver has no _label to be listed by")
    if os.path.splitext(os.path.basename(path))[0] != root.get("name"):
        fail(f"the file is not called {root.get('name')}.xml")
    commands = root.findall("command")
    if len(commands) != 1 or "--root" not in commands[0].get("arg", "").split():
        fail("there is not one <command> with --root")
    if root.find("_description") is None or not root.find("_description").text.strip():
        fail("there is no _description")

    # Each setting: a boolean is on or off, a select one of its options.
    settings = []
    ids = []
    for element in root.iter():
        if element.tag == "boolean":
            ids.append(element.get("id"))
            if not element.get("_label"):
                fail(f"boolean '{element.get('id')}' has no _label")
            if ("arg-set" in element.attrib) == ("arg-unset" in element.attrib):
                fail(f"boolean '{element.get('id')}' has not exactly one of arg-set and arg-unset")
            on = element.get("arg-set", "")
            off = element.get("arg-unset", "")
            settings.append([(element.get("id") + " on", on), (element.get("id") + " off", off)])
        elif element.tag == "select":
            ids.append(element.get("id"))
            options = element.findall("option")
            defaults = [o for o in options if "arg-set" not in o.attrib]
            if len(options) < 2 or len(defaults) != 1:
                fail(f"select '{element.get('id')}' has {len(options)} options, {len(defaults)} of them without arg-set (one is the default)")
            settings.append([(f"{element.get('id')} {o.get('id')}", o.get("arg-set", "")) for o in options])
            if any(not o.get("_label") for o in options):
                fail(f"select '{element.get('id')}' has an option with no _label")
    if len(ids) != len(set(ids)) or None in ids:
        fail(f"the settings' ids are not all given and different: {ids}")

    # Every command line the dialog can make, parsed by the program: with no display to open it
    # must get as far as looking for one (status 1), never refuse an option (status 2).
    base = commands[0].get("arg", "").split() if commands else []
    environment = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW")}
    environment["DISPLAY"] = ""
    tried = 0
    for combination in itertools.product(*settings):
        arguments = base + [word for _, args in combination for word in args.split()]
        run = subprocess.run([program] + arguments, env=environment, capture_output=True, text=True, timeout=30)
        tried += 1
        if run.returncode != 1 or "no display" not in run.stderr:
            fail(f"'{' '.join(['orvantilex'] + arguments)}' ended with status {run.returncode}: {run.stderr.strip()}")
    print(f"{tried} command lines of the settings ({', '.join(str(len(s)) for s in settings)} choices) taken by the program")

    # The shape of xscreensaver's own files.
    samples = sorted(glob.glob(os.path.join(config_dir, "*.xml")))
    samples = [s for s in samples if os.path.basename(s) != os.path.basename(path)]
    if not samples:
        if failures:
            return 1
        print(f"SKIP: no other hacks' settings files in {config_dir} to compare the shape with (xscreensaver-data)")
        return SKIP
    seen = {}
    for sample in samples:
        sample_root = ET.parse(sample).getroot()
        entry = seen.setdefault(sample_root.tag, {"attributes": set(), "parents": set()})
        entry["attributes"].update(sample_root.attrib)
        entry["parents"].add(None)
        walk(sample_root, sample_root.tag, seen)
    ours = {}
    ours[root.tag] = {"attributes": set(root.attrib), "parents": {None}}
    walk(root, root.tag, ours)
    for tag, entry in sorted(ours.items()):
        if tag not in seen:
            fail(f"<{tag}> is in none of the {len(samples)} files of {config_dir}")
            continue
        for attribute in sorted(entry["attributes"] - seen[tag]["attributes"]):
            fail(f"<{tag} {attribute}=...> is in none of the {len(samples)} files of {config_dir}")
        for parent in sorted(p or "" for p in entry["parents"] - seen[tag]["parents"]):
            fail(f"<{tag}> inside <{parent}> is in none of the {len(samples)} files of {config_dir}")
    print(f"{len(ours)} kinds of element, each with its attributes and its place, as in {len(samples)} files of {config_dir}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
