#!/usr/bin/env python3
"""Judges korvale's faithful Half-Life to Quake 3 conversion with q3map2.

usage: faithful_compare.py KIT BIN_DIR KORVALE NAMES MAP... [--keep DIR] [--show N]

For each Half-Life MAP: converts it with `KORVALE -f --report`, compiles the original and the
converted map with the kit's q3compare (NAMES is its --names file for the tool textures renamed on
purpose), and ties every surface whose texture mapping differs to the face it was cut from:

- approximated: the face is in the report as approximated;
- snapped: the face is not in the report, and the two mappings part by no more than the surface's
  vertices off the face's plane explain: the exact Quake projection equals the Valve one on the
  plane, and q3map2 rounds drawn vertices to 1/8 unit, which can move them off it.

Prints one row per map (surfaces same and different, faces approximated, how the differing surfaces
are tied) and passes when, for every map whose original compiles, brushes, planes and leaks are
equal, every surface has the same geometry and shader, and every differing mapping is tied. Exit 0
when all maps pass, 1 otherwise, 77 when no map could be compared.
"""
import argparse
import math
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True

NUMBER = r'([-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d*)?)'
POINT = r'\(\s*' + r'\s+'.join([NUMBER] * 3) + r'\s*\)\s*'
BRACKET = r'\[\s*' + r'\s+'.join([NUMBER] * 4) + r'\s*\]\s*'
FACE = re.compile(r'^\s*' + POINT * 3 + r'(\S+)\s*(?:' + BRACKET * 2 + NUMBER + r'\s+' + NUMBER + r'\s+'
                  + NUMBER + ')?')
# q3map2's base texture axes, in its order: floor, ceiling, west, east, south, north
BASE_NORMALS = [(0, 0, 1), (0, 0, -1), (1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0)]
TEXELS = 64  # q3map2's size of a texture without an image: one st unit


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


class Face:
    """A face of the map: its line, texture, plane (as q3map2 makes it from the three points), its
    Valve texture when it has one, and the offset q3map2 moves its entity's brushes by."""

    def __init__(self, number, texture, normal, dist, valve):
        self.number, self.texture, self.normal, self.dist, self.valve = number, texture, normal, dist, valve
        self.origin = (0.0, 0.0, 0.0)
        self.bounds = ([0.0] * 3, [0.0] * 3)

    def holds(self, vertex):
        """True when a BSP vertex lies on the face: near its plane and within its polygon's bounds."""
        world = [vertex[m] + self.origin[m] for m in range(3)]
        lo, hi = self.bounds
        return self.gap(vertex) < 0.25 and all(lo[m] - 0.25 <= world[m] <= hi[m] + 0.25 for m in range(3))

    def gap(self, vertex):
        """Distance of a BSP vertex (relative to the entity's origin brush) from the plane."""
        return abs(dot(vertex, self.normal) + dot(self.origin, self.normal) - self.dist)

    def base_normal(self):
        best, axis = 0.0, BASE_NORMALS[0]
        for e in BASE_NORMALS:
            if dot(self.normal, e) > best + 0.0001:
                best, axis = dot(self.normal, e), e
        return axis


def read_face(number, line):
    m = FACE.match(line)
    if not m:
        return None
    g = [float(x) if x is not None else None for x in m.groups()[:9]] + list(m.groups()[9:])
    p = [g[0:3], g[3:6], g[6:9]]
    n = cross([p[2][j] - p[0][j] for j in range(3)], [p[1][j] - p[0][j] for j in range(3)])
    length = math.sqrt(dot(n, n))
    if length == 0:
        return None
    n = [c / length for c in n]
    valve = None
    if g[10] is not None:
        x = [float(c) for c in g[10:21]]
        valve = (x[0:3], x[3], x[4:7], x[7], x[9], x[10])
    return Face(number, g[9].lower(), n, dot(p[0], n), valve)


def brush_corners(faces):
    """The corners of a brush: the points where three of its planes meet, inside all of them."""
    corners = []
    for i, a in enumerate(faces):
        for j, b in enumerate(faces[i + 1:], i + 1):
            for c in faces[j + 1:]:
                bc, ca, ab = cross(b.normal, c.normal), cross(c.normal, a.normal), cross(a.normal, b.normal)
                det = dot(a.normal, bc)
                if abs(det) < 1e-9:
                    continue
                x = [(a.dist * bc[m] + b.dist * ca[m] + c.dist * ab[m]) / det for m in range(3)]
                if all(dot(f.normal, x) <= f.dist + 0.01 for f in faces):
                    corners.append(x)
    return corners


def bounds(points):
    return ([min(p[m] for p in points) for m in range(3)], [max(p[m] for p in points) for m in range(3)])


def faces_of(path):
    """Every face of a map with a plane; the faces of an entity with an origin brush carry its
    centre, by which q3map2 moves the entity's brushes."""
    faces, entity, brush, origin, depth = [], [], [], None, 0
    with open(path, 'rb') as f:
        for number, line in enumerate(f.read().decode('latin-1').splitlines(), 1):
            content = line.strip()
            if content == '{':
                depth += 1
            elif content == '}':
                depth -= 1
                if depth == 1 and brush:
                    corners = brush_corners(brush)
                    for face in brush:
                        face.bounds = bounds([x for x in corners if abs(dot(x, face.normal) - face.dist) < 0.01]
                                             or [[0.0] * 3])
                    if any(face.texture == 'origin' for face in brush) and corners:
                        lo, hi = bounds(corners)
                        origin = tuple((lo[m] + hi[m]) / 2 for m in range(3))
                    entity += brush
                    brush = []
                elif depth == 0:
                    for face in entity:
                        face.origin = origin or face.origin
                    faces += entity
                    entity, origin = [], None
            else:
                face = read_face(number, line)
                if face:
                    brush.append(face)
    return faces


def report_lines(report, what):
    lines = set()
    with open(report, encoding='latin-1') as f:
        for row in f:
            fields = row.rstrip('\r\n').split('\t')
            if len(fields) >= 2 and fields[1] == what:
                lines.add(int(fields[0]))
    return lines


def snapped(face, vertices, tolerance=0.002):
    """True when the converted and the reference st of the paired vertices part by one whole-number
    pair and no more than vertices off the face's plane explain. The exact Quake projection is the
    Valve one moved along the base axis e onto the plane, so at a point g units from the plane
    along e the two part by g dot(axis / scale, e); the surface's points (vertices, and the points
    on its edges that q3map2 interpolates the st of) are at most as far off as its vertices."""
    if not face.valve:
        return False
    u, _, v, _, us, vs = face.valve
    e = face.base_normal()
    along = abs(dot(face.normal, e))
    off = max(face.gap([p[j] for j in range(3)]) for p, _ in vertices) / along
    allowed = (off * abs(dot(u, e) / (us or 1)) / TEXELS + tolerance,
               off * abs(dot(v, e) / (vs or 1)) / TEXELS + tolerance)
    p0, q0 = vertices[0]
    whole = [round(q0[3 + i] - p0[3 + i]) for i in range(2)]
    return all(abs(q[3 + i] - p[3 + i] - whole[i]) <= allowed[i] for p, q in vertices for i in range(2))


def tie(surface, vertices, faces, approximated):
    """How a surface whose mapping differs (its vertices paired with the converted surface's) is
    explained, or None."""
    candidates = [f for f in faces
                  if f.texture == surface.shader and dot(f.normal, surface.normal) > 0.999
                  and all(f.holds(v) for v in surface.verts)]
    if any(f.number in approximated for f in candidates):
        return 'approximated'
    if any(snapped(f, vertices) for f in candidates):
        return 'snapped'
    return None


def compare_map(args, q3, stcompare, path, work):
    name = os.path.basename(path)[:-4]
    converted = os.path.join(work, name + '.q3.map')
    report = os.path.join(work, name + '.tsv')
    subprocess.run([args.korvale, '--quiet', '-f', '--report', report, 'to-q3', path, converted],
                   check=True)
    keep = os.path.join(work, name)
    run = subprocess.run([os.path.join(args.kit, 'q3compare'), args.bin_dir, path, converted,
                          '--names', args.names, '--keep', keep],
                         stdout=subprocess.PIPE, universal_newlines=True)
    verdict = run.stdout.strip().splitlines()[-1] if run.stdout.strip() else ''
    if run.returncode == 2:
        print(f'{name}: original does not compile ({verdict})')
        return None
    bsps = [os.path.join(keep, side, f) for side in ('reference', 'converted')
            for f in os.listdir(os.path.join(keep, side)) if f.endswith('.bsp')]
    if len(bsps) != 2:
        print(f'{name}: FAIL, the converted map does not compile ({verdict})')
        return False
    ref, conv = (q3.read_bsp(b) for b in bsps)
    counts, findings = stcompare.compare(ref['drawn'], conv['drawn'], stcompare.NameMap(args.names))
    approximated = report_lines(report, 'approximated')
    faces = faces_of(path)
    ties = {'approximated': 0, 'snapped': 0}
    untied = []
    for finding in findings:
        what, surface, converted_surface, _ = finding
        if what != 'mapping differs':
            continue
        surface.shader = stcompare.plain(surface.shader).lower()
        vertices = stcompare.pair_vertices(surface, converted_surface, 0.01)
        why = tie(surface, vertices, faces, approximated)
        if why:
            ties[why] += 1
        else:
            untied.append(stcompare.describe(finding))
    problems = [f'{k} {ref[k]} -> {conv[k]}' for k in ('brushes', 'planes') if ref[k] != conv[k]]
    problems += [f'{k.replace("_", " ")} {v}' for k, v in counts.items()
                 if k not in ('matched', 'mapping_differs') and v]
    if 'leak' in verdict:
        problems.append('leak differs')
    if untied:
        problems.append(f'{len(untied)} differing surfaces on faces converted exactly')
    print(f'{name}: surfaces {counts["matched"]} same, {counts["mapping_differs"]} different '
          f'({ties["approximated"]} on approximated faces, {ties["snapped"]} snapped), '
          f'faces approximated {len(approximated)}: ' + ('; '.join(problems) or 'PASS'))
    for line in untied[:args.show]:
        print('  ' + line)
    return not problems


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument('kit')
    ap.add_argument('bin_dir')
    ap.add_argument('korvale')
    ap.add_argument('names')
    ap.add_argument('maps', nargs='+')
    ap.add_argument('--keep', metavar='DIR')
    ap.add_argument('--show', type=int, default=5, metavar='N')
    args = ap.parse_args()
    sys.path.insert(0, os.path.join(args.kit, 'lib'))
    import q3  # noqa: E402
    import stcompare  # noqa: E402

    results = []
    with tempfile.TemporaryDirectory(prefix='faithful.') as tmp:
        work = os.path.abspath(args.keep) if args.keep else tmp
        os.makedirs(work, exist_ok=True)
        for path in args.maps:
            results.append(compare_map(args, q3, stcompare, path, work))
    compared = [r for r in results if r is not None]
    if not compared:
        return 77
    return 0 if all(compared) else 1


if __name__ == '__main__':
    sys.exit(main())
