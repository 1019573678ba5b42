#!/usr/bin/env python3
# Writes room.map, a small sealed Quake 3 room with one of each block the faithful conversion
# handles, and room_brushdef.map, the same room in brushDef blocks, beside this script.
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))

def box(x1, y1, z1, x2, y2, z2, tex, proj="0 0 0 0.5 0.5", flags="0 0 0"):
    t = tex if isinstance(tex, dict) else {k: tex for k in ("+x", "-x", "+y", "-y", "+z", "-z")}
    f = lambda p, k: "( %s ) ( %s ) ( %s ) %s %s %s" % (*p, t[k], proj, flags)
    return "\n".join([
        "{",
        f(("%g 0 0" % x2, "%g 0 64" % x2, "%g 64 0" % x2), "+x"),
        f(("%g 0 0" % x1, "%g 64 0" % x1, "%g 0 64" % x1), "-x"),
        f(("0 %g 0" % y2, "64 %g 0" % y2, "0 %g 64" % y2), "+y"),
        f(("0 %g 0" % y1, "0 %g 64" % y1, "64 %g 0" % y1), "-y"),
        f(("0 0 %g" % z2, "0 64 %g" % z2, "64 0 %g" % z2), "+z"),
        f(("0 0 %g" % z1, "64 0 %g" % z1, "0 64 %g" % z1), "-z"),
        "}"])

def walls(inner, tex_in, tex_out="common/caulk", sky=None):
    x1, y1, z1, x2, y2, z2 = inner
    d = 16
    out = []
    def side(face):
        t = {k: tex_out for k in ("+x", "-x", "+y", "-y", "+z", "-z")}
        t[face] = tex_in
        return t
    out.append(box(x2, y1 - d, z1 - d, x2 + d, y2 + d, z2 + d, side("-x")))
    out.append(box(x1 - d, y1 - d, z1 - d, x1, y2 + d, z2 + d, side("+x")))
    out.append(box(x1, y2, z1 - d, x2, y2 + d, z2 + d, side("-y")))
    out.append(box(x1, y1 - d, z1 - d, x2, y1, z2 + d, side("+y")))
    out.append(box(x1, y1, z1 - d, x2, y2, z1, side("+z")))
    out.append(box(x1, y1, z2, x2, y2, z2 + d, sky or side("-z")))
    return out

world = ['"classname" "worldspawn"', '"message" "Korvale faithful test room"', '"_color" "1 0.9 0.8"']
brushes = []
brushes += walls((-512, -512, 0, 512, 512, 256), "base_wall/concrete_dark", sky="skies/nightsky_test")
# rotated, scaled and shifted textures on a pillar
brushes.append(box(-320, -320, 0, -256, -256, 192,
                   {"+x": "gothic_block/blocks18c_3", "-x": "gothic_block/blocks18c_3", "+y": "base_trim/yellow_rustbx128",
                    "-y": "base_trim/yellow_rustbx128", "+z": "common/caulk", "-z": "common/caulk"},
                   proj="16 -8 22.5 0.25 -0.5"))
# a detail crate
brushes.append(box(128, 128, 0, 192, 192, 64, "base_floor/clang_floor", proj="0 0 90 0.5 0.5", flags="134217728 0 0"))
# glass with nodraw sides: translucent, detail to q3map2
brushes.append(box(-128, 256, 0, 128, 264, 128,
                   {"+x": "common/nodraw", "-x": "common/nodraw", "+y": "dsi/dsiglass", "-y": "dsi/dsiglass",
                    "+z": "common/nodraw", "-z": "common/nodraw"}))
# a clip brush, a fog volume, a light grid volume around the whole room
brushes.append(box(256, -64, 0, 320, 64, 128, "common/clip"))
brushes.append(box(-448, 320, 0, -320, 448, 96, "sfx/fog_test"))
brushes.append(box(-640, -640, -128, 640, 640, 384, "common/lightgrid"))
# a wedge whose slope has a turned texture
brushes.append("\n".join([
    "{",
    "( 0 -256 0 ) ( 0 -128 64 ) ( 128 -256 0 ) base_wall/metal 0 0 45 0.5 0.5 0 0 0",
    "( 0 0 0 ) ( 64 0 0 ) ( 0 64 0 ) common/caulk 0 0 0 0.5 0.5 0 0 0",
    "( 0 -128 0 ) ( 64 -128 0 ) ( 0 -128 64 ) base_wall/metal 0 0 0 0.5 0.5 0 0 0",
    "( 0 0 0 ) ( 0 64 0 ) ( 0 0 64 ) base_wall/metal 8 8 0 0.5 0.5 0 0 0",
    "( 128 0 0 ) ( 128 0 64 ) ( 128 64 0 ) base_wall/metal -8 0 180 -0.5 0.5 0 0 0",
    "}"]))
# a patch
brushes.append("\n".join([
    "{", "patchDef2", "{", "base_floor/tile_test", "( 3 3 0 0 0 )", "(",
    "( ( -128 -128 1 0 0 ) ( -128 0 33 0 0.5 ) ( -128 128 1 0 1 ) )",
    "( ( 0 -128 1 0.5 0 ) ( 0 0 65 0.5 0.5 ) ( 0 128 1 0.5 1 ) )",
    "( ( 128 -128 1 1 0 ) ( 128 0 33 1 0.5 ) ( 128 128 1 1 1 ) )",
    ")", "}", "}"]))

ents = []
ents.append(['"classname" "func_group"', box(-448, -448, 0, -384, -384, 32, "base_wall/concrete", flags="134217728 0 0")])
ents.append(['"classname" "func_door"', '"angle" "90"', box(-64, -448, 0, 64, -432, 128, "base_door/door_test"),
             box(-8, -448, 56, 8, -432, 72, "common/origin")])
ents.append(['"classname" "trigger_multiple"', box(192, -256, 0, 256, -192, 64, "common/trigger")])
ents.append(['"classname" "info_player_deathmatch"', '"origin" "0 0 32"'])
ents.append(['"classname" "light"', '"_color" "0.5 0.75 1"', '"origin" "0 0 192"', '"light" "400"'])

lines = ["// Korvale: a small Quake 3 room with one of each kind of block the faithful conversion handles", "// entity 0", "{"]
lines += world
for i, b in enumerate(brushes):
    lines.append("// brush %d" % i)
    lines.append(b)
lines.append("}")
for n, e in enumerate(ents, 1):
    lines.append("// entity %d" % n)
    lines.append("{")
    lines += e
    lines.append("}")
text = "\n".join(lines) + "\n"
open(os.path.join(HERE, "room.map"), "w").write(text)

# The same room as Quake 3 editors write it in brush primitives: every brush a brushDef block
# whose faces carry a texture matrix.
out, depth, block = [], 0, []
for line in text.split("\n"):
    s2 = line.strip()
    if s2 == "{":
        depth += 1
    if depth >= 2:
        block.append(line)
    else:
        out.append(line)
    if s2 == "}":
        depth -= 1
        if depth == 1:
            if any(l.startswith("patchDef2") for l in block):
                out += block
            else:
                out += ["{", "brushDef", "{"]
                for l in block[1:-1]:
                    m = re.match(r"(\(.*?\) \(.*?\) \(.*?\)) (\S+) \S+ \S+ \S+ \S+ \S+ (\S+ \S+ \S+)", l)
                    out.append("%s ( ( 0.015625 0 0 ) ( 0 0.015625 0 ) ) %s %s" % (m.group(1), m.group(2), m.group(3)))
                out += ["}", "}"]
            block = []
open(os.path.join(HERE, "room_brushdef.map"), "w").write("\n".join(out))
