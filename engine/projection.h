// Texture projection maths that the faithful rule sets of both directions share: the plane of a
// face as the Quake 3 compiler (q3map2) makes it, the base texture axes it picks for a plane, the
// two texture projections of the map dialects, and the conversions between them.
//
// Conventions, for every function here:
// - Everything is double. Points are the face's numbers read in double, as q3map2 reads them.
// - Texture coordinates are in texels, before the compiler divides them by the texture's size
//   (q3map2 gives a texture without an image 64 x 64 texels, so one of its st units is 64 of ours):
//     Valve 220:  s = dot(uAxis, point) / uScale + uOffset,   t = dot(vAxis, point) / vScale + vOffset
//     Quake 3:    s = dot(S, point) / scaleS + shiftS,         t = dot(T, point) / scaleT + shiftT
//   where S and T are the base axes of the face's plane, turned by the rotation. q3map2 and the
//   GoldSrc compiler both read Valve 220 faces so, and both ignore the Valve rotation field.
// - A scale of 0 means 1, in both dialects and in both compilers.
// - The Quake rotation turns the two non-zero world components of the base axes:
//     S[a] = cos r,  S[b] = sin r,   T[a] = sin r,  T[b] = -cos r
//   with a, b the components BaseAxes names. Seen from the face this is anticlockwise on some base
//   planes and clockwise on others; the maths never needs to know which.
// - A Quake projection turned by 180 degrees with both scales negated is the same mapping. Written
//   projections are canonical: angles in [0, 360); both scales positive when the mapping allows it,
//   otherwise (a mirrored mapping) the angle nearest 0, i.e. in [0, 90] or (270, 360).
// - Results are clean: a value within 1e-12 of a shorter decimal, relative to the value (to 1 for
//   angles, shifts and axis components below 1), is that decimal: 90, not 89.99999999999999; 1, not
//   0.9999999999999998. The change is some 60000 times below the resolution of the singles the
//   compilers read, so it never changes a mapping they compute.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

struct Vec3 {
    double x, y, z;
};

// The points p where dot(normal, p) == dist; normal has length 1.
struct Plane {
    Vec3 normal;
    double dist;
};

// The plane of a brush face, from its three points. The normal points out of the brush when the
// points run clockwise as seen from outside: normal = (p2 - p0) x (p1 - p0), normalised.
struct FacePlane {
    // Through the three points, in double: where q3map2 puts the face's corners.
    Plane exact;
    // As q3map2 stores it (its map plane): the exact plane in singles; a near-axial normal snapped
    // onto its axis and the distance then taken through the points' centre; an axial plane's
    // distance snapped to a whole number within 0.005. Its normal picks the base texture axes.
    Plane stored;
};

// q3map2's plane of a face, or nothing when the points define no plane (collinear or coincident:
// the cross product is zero, where q3map2 makes no plane either). Planes that q3map2 would merge
// with an earlier nearly equal plane of the map are not looked for.
std::optional<FacePlane> FacePlaneFromPoints(const Vec3& p0, const Vec3& p1, const Vec3& p2);

// The base texture axes q3map2 takes for a plane: of floor, ceiling, west (+x), east (-x), south
// (+y) and north (-y), the one whose axis has the largest dot product with the normal, a later one
// winning only by more than 0.0001 (in singles): so floors and ceilings beat x walls, and x walls
// beat y walls, at exact 45 degrees.
struct BaseAxes {
    Vec3 normal; // the table's axis: +z, -z, +x, -x, +y or -y
    Vec3 s, t;   // the unturned texture axes: s is +x or +y, t is -y or -z
    int a, b;    // the world components (0 x, 1 y, 2 z) where s and t are non-zero
};
BaseAxes TextureBaseAxes(const Vec3& normal);

// A Quake 3 face's texture: shiftS shiftT rotation scaleS scaleT (rotation in degrees).
struct QuakeProjection {
    double shiftS, shiftT, rotation, scaleS, scaleT;
};

// A Valve 220 face's texture: [ uAxis uOffset ] [ vAxis vOffset ] rotation uScale vScale.
struct ValveTexture {
    Vec3 uAxis;
    double uOffset;
    Vec3 vAxis;
    double vOffset;
    double rotation;
    double uScale, vScale;
};

struct TexCoord {
    double s, t;
};

// The texture coordinates, in texels, that a Valve 220 face gives a point.
TexCoord ValveTexCoord(const ValveTexture& texture, const Vec3& point);
// The texture coordinates, in texels, that a Quake 3 face on `plane` gives a point.
TexCoord QuakeTexCoord(const QuakeProjection& projection, const FacePlane& plane, const Vec3& point);

// The Quake projection that gives every point of the plane the Valve face's texture coordinates,
// or nothing when there is none. Moving the two Valve axes along the plane's normal into the plane
// of the base axes,  a' = a - n dot(a, e) / dot(n, e)  (a = axis / scale, e the base normal),
// keeps their value on the face up to a constant that goes into the shift; the Quake projection
// exists when the moved axes are perpendicular and neither is zero. A skew below a cosine of 1e-6
// (what axes written with 6 decimals carry) is let pass: anywhere within a Half-Life map's +-4096
// units, at scale 0.25, it moves the texture by less than 0.03 texel.
// That holds for the base axes, axes turned in their plane, mirrored, at any fractional or negative
// scale, and any axes on an axial face. A moved axis of zero length (an axis along the normal, a
// constant coordinate) has no Quake form.
std::optional<QuakeProjection> ExactQuakeProjection(const ValveTexture& texture, const FacePlane& plane);

// The largest texture error, in texels, over the corners: the distance between the coordinates
// the two projections give each corner (0 for no corner).
double LargestTextureError(const ValveTexture& texture, const QuakeProjection& projection,
                           const FacePlane& plane, const std::vector<Vec3>& corners);

// The Quake projection nearest to a Valve face that has no exact one: least squares of the texture
// error over the face's corners, the angle found by search and refinement, the scales and shifts
// then solved exactly. Gives the exact projection's mapping when there is one. A moved axis of
// zero length gets the largest scale, 1e6, which holds its coordinate within 0.07 texel over the
// whole world.
struct QuakeFit {
    QuakeProjection projection;
    double largestError; // LargestTextureError of the projection over the corners
};
QuakeFit NearestQuakeProjection(const ValveTexture& texture, const FacePlane& plane,
                                const std::vector<Vec3>& corners);

// The Valve 220 texture that gives every point the Quake face's texture coordinates (always
// exact): unit axes, the base axes turned by the rotation, with the scales in the scale fields
// (0 written as 1), the shifts as offsets and the rotation in the rotation field, all from the
// canonical form of the projection.
ValveTexture ValveTextureFromQuake(const QuakeProjection& projection, const FacePlane& plane);

// The canonical form of a projection (see the conventions above); the same mapping.
QuakeProjection CanonicalQuakeProjection(const QuakeProjection& projection);

// An angle in degrees as the same angle in [0, 360).
double NormalizeDegrees(double degrees);

// The polygon of one face of a brush: the face's exact plane cut by the brush's other exact planes
// (keeping the side behind each), from a square larger than any map, as compilers do. Its corners,
// in order around the face, go to `corners`; the polygon is empty when nothing with area is left.
// A plane equal or opposite to the face's own cuts nothing. `scratch` is working space; both
// vectors keep their capacity from call to call.
void FacePolygon(const std::vector<FacePlane>& brush, std::size_t face, std::vector<Vec3>& corners,
                 std::vector<Vec3>& scratch);

// The texture coordinates, in texels of a width x height texture, that a brushDef face's texture
// matrix gives a point. q3map2 (surface.cpp, ComputeAxisBase) counts the point in an axis base of
// the face's stored normal n: for n up, S = +y and T = +x; for n down, S = +y and T = -x; else
// S = -normalised(n x up) and T = normalised(n x -S); then
//   s = width * (m[0][0] dot(p, S) + m[0][1] dot(p, T) + m[0][2])
//   t = height * (m[1][0] dot(p, S) + m[1][1] dot(p, T) + m[1][2])
// since the matrix counts in texture widths and heights.
TexCoord BrushPrimitiveTexCoord(const double matrix[2][3], double width, double height,
                                const FacePlane& plane, const Vec3& point);
