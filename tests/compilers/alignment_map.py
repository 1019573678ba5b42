#!/usr/bin/env python3
"""Writes a Half-Life (Valve 220) map of many texture alignments, for judging the faithful
conversion with a map compiler.

usage: alignment_map.py OUTPUT

A sealed room with a player start holds rows of small brushes: boxes whose faces carry the base
axes turned by many angles, mirrored, at fractional, negative and zero scales, with axes leaning
out of the face and skewed; wedges whose slanted faces carry base axes, axes in the face with one
of them level (exact in Quake 3), axes in the face turned (which Quake 3 can only come near) and
skewed ones; fractional coordinates; tool textures; a door with an origin brush; a face whose
points make no plane. The same map every time.
"""
import math
import random
import sys

# q3map2's base texture axes: (normal, s, t) for floor, ceiling, west, east, south, north
BASE = [((0, 0, 1), (1, 0, 0), (0, -1, 0)), ((0, 0, -1), (1, 0, 0), (0, -1, 0)),
        ((1, 0, 0), (0, 1, 0), (0, 0, -1)), ((-1, 0, 0), (0, 1, 0), (0, 0, -1)),
        ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, -1))]


def dot(a, b):
    return sum(x * y for x, y in zip(a, b))


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def add(a, b, f=1.0):
    return tuple(x + f * y for x, y in zip(a, b))


def scaled(a, f):
    return tuple(f * x for x in a)


def unit(a):
    length = math.sqrt(dot(a, a))
    return tuple(x / length for x in a)


def base_axes(normal):
    best, axes = 0, BASE[0]
    for b in BASE:
        if dot(normal, b[0]) > best + 0.0001:
            best, axes = dot(normal, b[0]), b
    return axes[1], axes[2]


def number(v):
    text = f'{v:.6f}'.rstrip('0').rstrip('.')
    return '0' if text in ('-0', '') else text


def point(p):
    return '( ' + ' '.join(number(c) for c in p) + ' )'


class Texture:
    def __init__(self, u, v, uoffset=0.0, voffset=0.0, uscale=1.0, vscale=1.0, rotation=0):
        self.u, self.v, self.uoffset, self.voffset = u, v, uoffset, voffset
        self.uscale, self.vscale, self.rotation = uscale, vscale, rotation

    def text(self):
        return (f'[ {" ".join(number(c) for c in self.u)} {number(self.uoffset)} ] '
                f'[ {" ".join(number(c) for c in self.v)} {number(self.voffset)} ] '
                f'{number(self.rotation)} {number(self.uscale)} {number(self.vscale)}')


def face(p0, p1, p2, name, texture):
    return f'{point(p0)} {point(p1)} {point(p2)} {name} {texture.text()}'


def plane_points(normal, origin):
    """Three points of the plane through origin, in q3map2's order: (p2 - p0) x (p1 - p0) is
    along normal."""
    a = unit(cross(normal, (0, 0, 1)) if abs(normal[2]) < 0.9 else cross(normal, (1, 0, 0)))
    b = cross(normal, a)  # normal x a: then a x b = normal, so p2 - p0 = a, p1 - p0 = b
    return origin, add(origin, b, 16), add(origin, a, 16)


def box(lo, hi, textures):
    """The six faces of a box; textures(normal) gives each face's (name, Texture)."""
    lines = []
    for k in range(3):
        i, j = (k + 1) % 3, (k + 2) % 3
        for sign in (-1, 1):
            p0 = hi if sign > 0 else lo
            a = [0, 0, 0]
            a[i] = hi[i] - lo[i]
            b = [0, 0, 0]
            b[j] = hi[j] - lo[j]
            p1, p2 = (add(p0, b), add(p0, a)) if sign > 0 else (add(p0, a), add(p0, b))
            n = [0, 0, 0]
            n[k] = sign
            lines.append(face(p0, p1, p2, *textures(tuple(n))))
    return lines


def turned(normal, degrees, uscale=1.0, vscale=1.0, mirrored=False, offsets=(0.0, 0.0)):
    s, t = base_axes(normal)
    c, n = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    u = add(scaled(s, c), t, n)
    v = add(scaled(t, c), s, -n)
    if mirrored:
        v = scaled(v, -1)
    return Texture(u, v, offsets[0], offsets[1], uscale, vscale, degrees)


def wedge(origin, size, normal, texture):
    """A box of the given size cut by a slanted plane with the given normal through its centre:
    the slanted face first, with the texture; the box faces with their base axes."""
    centre = add(origin, (size / 2, size / 2, size / 2))
    p0, p1, p2 = plane_points(normal, centre)
    lines = [face(p0, p1, p2, 'SLANT', texture)]
    hi = add(origin, (size, size, size))
    lines += box(origin, hi, lambda n: ('WEDGE', Texture(*base_axes(n))))
    return lines


def brush(lines):
    return ['{'] + lines + ['}']


def main():
    rng = random.Random(11)
    world = []
    # the sealed room
    for lo, hi in [((-1088, -1088, -1088), (1088, 1088, -1024)), ((-1088, -1088, 1024), (1088, 1088, 1088)),
                   ((-1088, -1088, -1024), (-1024, 1088, 1024)), ((1024, -1088, -1024), (1088, 1088, 1024)),
                   ((-1024, -1088, -1024), (1024, -1024, 1024)), ((-1024, 1024, -1024), (1024, 1088, 1024))]:
        world += brush(box(lo, hi, lambda n: ('ROOMWALL', Texture(*base_axes(n), 7, -3, 0.5, 0.5))))

    def offsets():
        return (rng.choice([0, 12.5, -37.25, 127.9999, 3]), rng.choice([0, -8, 0.333333, 63.5]))

    # boxes: every base axis turned, mirrored and scaled
    cases = []
    for degrees in (0, 22.5, 45, 90, 137, 180, 270, 333.3):
        for mirrored in (False, True):
            for scales in ((1, 1), (0.5, 0.25), (-0.5, 2), (1.37, -0.73), (0, 0)):
                cases.append((degrees, mirrored, scales))
    x, y = -960, -960
    for degrees, mirrored, scales in cases:
        lo = (x + 0.125, y, -512 + 0.5)
        hi = (x + 40.125, y + 48, -512 + 24.5)
        o = offsets()
        world += brush(box(lo, hi, lambda n: ('BOXTEX', turned(n, degrees, *scales, mirrored, o))))
        x += 96
        if x > 900:
            x, y = -960, y + 96

    # boxes whose axes lean out of the faces, or are skewed
    for i in range(24):
        lean, skew = rng.uniform(-1, 1), rng.choice([0, 0, 0.3, -0.15])
        lo = (x, y, -512)
        hi = (x + 64, y + 32, -448)

        def leaning(n):
            t = turned(n, rng.choice([0, 30, 90]), rng.choice([1, 0.5]), 1, False, offsets())
            t.u = add(t.u, n, lean)
            t.v = add(t.v, t.u, skew)
            return 'LEANTEX', t
        world += brush(box(lo, hi, leaning))
        x += 96
        if x > 900:
            x, y = -960, y + 96

    # wedges: slanted faces of several tilts
    x, y = -960, 160
    for normal in [(0.6, 0, 0.8), (0, -0.6, 0.8), (0.8, 0, 0.6), (0.7071068, 0, 0.7071068),
                   (0.5, 0.5, 0.7071068), (-0.3, 0.4, -0.8660254), (0.28, -0.96, 0), (0.6, 0.8, 0)]:
        n = unit(normal)
        s, t = base_axes(n)
        # axes in the face, one of them level: exact in Quake 3
        level = unit(cross(n, (0, 0, 1))) if abs(n[2]) < 0.999 else (1, 0, 0)
        other = cross(n, level)
        in_face = [Texture(s, t, 5, 9), Texture(level, other, 3, -2, 0.5, 0.5)]
        # axes in the face, turned, and skewed: Quake 3 can only come near them
        c, d = math.cos(math.radians(30)), math.sin(math.radians(30))
        in_face.append(Texture(add(scaled(level, c), other, d), add(scaled(other, c), level, -d), 1, 1, 1, 1, 30))
        in_face.append(Texture(s, add(t, s, 0.4), 0, 0, 2, 2))
        for texture in in_face:
            world += brush(wedge((x, y, -256), 64, n, texture))
            x += 128
            if x > 900:
                x, y = -960, y + 128

    # tool textures, and a face whose points make no plane
    world += brush(box((-512, 512, 0), (-448, 576, 64), lambda n: ('CLIP', Texture(*base_axes(n)))))
    world += brush(box((-384, 512, 0), (-320, 576, 64), lambda n: ('NULL', Texture(*base_axes(n)))))
    world += brush(box((-256, 512, 0), (-192, 576, 64), lambda n: ('SKY', Texture(*base_axes(n)))))
    degenerate = box((-128, 512, 0), (-64, 576, 64), lambda n: ('CRATE', Texture(*base_axes(n))))
    degenerate.append(face((0, 0, 0), (1, 1, 1), (2, 2, 2), 'CRATE', Texture((1, 0, 0), (0, -1, 0))))
    world += brush(degenerate)

    door = brush(box((256, 512, 0), (320, 640, 128), lambda n: ('DOOR', turned(n, 45, 0.5, 0.5))))
    door += brush(box((256, 512, 0), (272, 528, 16), lambda n: ('ORIGIN', Texture(*base_axes(n)))))
    trigger = brush(box((512, 512, 0), (640, 640, 128), lambda n: ('AAATRIGGER', Texture(*base_axes(n)))))

    out = ['// A map of many texture alignments, written by alignment_map.py',
           '{', '"classname" "worldspawn"', '"mapversion" "220"', '"wad" "tests.wad"'] + world + ['}']
    out += ['{', '"classname" "info_player_start"', '"origin" "0 0 0"', '}']
    out += ['{', '"classname" "func_door_rotating"'] + door + ['}']
    out += ['{', '"classname" "trigger_once"'] + trigger + ['}']
    with open(sys.argv[1], 'w', newline='\n') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
