#include "projection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

namespace {

// The compilers' own formulas, transcribed from their sources for the tests' oracle.
//
// q3map2 turns every face into a texture matrix in singles and gives a vertex
//   st[i] = vecs[i][3] + dot(vecs[i].xyz, xyz)
// texels (surface.cpp, before its division by the texture's size). A Quake face's matrix comes from
// QuakeTextureVecs (map.cpp; its shift bias by whole texture sizes is left out: it moves a texture
// by whole repeats); a Valve 220 face's is its axes divided by its scales, the offsets as they are,
// the rotation field ignored (map.cpp, ParseRawBrush; the GoldSrc compiler's TexinfoForBrushTexture
// does the same in double).
struct CompilerMatrix {
    float vecs[2][4];
};

const float kQ3BaseAxis[18][3] = {
    {0, 0, 1},  {1, 0, 0}, {0, -1, 0}, // floor
    {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, // ceiling
    {1, 0, 0},  {0, 1, 0}, {0, 0, -1}, // west wall
    {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, // east wall
    {0, 1, 0},  {1, 0, 0}, {0, 0, -1}, // south wall
    {0, -1, 0}, {1, 0, 0}, {0, 0, -1}, // north wall
};

// TextureAxisFromPlane: the index of the base axes.
int Q3BestAxis(const Vec3& planeNormal) {
    const float normal[3] = {static_cast<float>(planeNormal.x), static_cast<float>(planeNormal.y),
                             static_cast<float>(planeNormal.z)};
    float best = 0;
    int bestaxis = 0;
    for (int i = 0; i < 6; ++i) {
        const float* axis = kQ3BaseAxis[i * 3];
        const float dot = normal[0] * axis[0] + normal[1] * axis[1] + normal[2] * axis[2];
        if (dot > best + 0.0001f) {
            best = dot;
            bestaxis = i;
        }
    }
    return bestaxis;
}

CompilerMatrix Q3QuakeTextureVecs(const Vec3& planeNormal, const QuakeProjection& projection) {
    const int bestaxis = Q3BestAxis(planeNormal);
    float vecs[2][3];
    for (int j = 0; j < 3; ++j) {
        vecs[0][j] = kQ3BaseAxis[bestaxis * 3 + 1][j];
        vecs[1][j] = kQ3BaseAxis[bestaxis * 3 + 2][j];
    }
    const float shift[2] = {static_cast<float>(projection.shiftS), static_cast<float>(projection.shiftT)};
    const float rotate = static_cast<float>(projection.rotation);
    float scale[2] = {static_cast<float>(projection.scaleS), static_cast<float>(projection.scaleT)};
    if (!scale[0])
        scale[0] = 1;
    if (!scale[1])
        scale[1] = 1;
    float sinv, cosv;
    if (rotate == 0) {
        sinv = 0;
        cosv = 1;
    } else if (rotate == 90) {
        sinv = 1;
        cosv = 0;
    } else if (rotate == 180) {
        sinv = 0;
        cosv = -1;
    } else if (rotate == 270) {
        sinv = -1;
        cosv = 0;
    } else {
        const double ang = rotate * (3.14159265358979323846 / 180);
        sinv = static_cast<float>(std::sin(ang));
        cosv = static_cast<float>(std::cos(ang));
    }
    const int sv = vecs[0][0] ? 0 : vecs[0][1] ? 1 : 2;
    const int tv = vecs[1][0] ? 0 : vecs[1][1] ? 1 : 2;
    CompilerMatrix matrix;
    for (int i = 0; i < 2; ++i) {
        const float ns = cosv * vecs[i][sv] - sinv * vecs[i][tv];
        const float nt = sinv * vecs[i][sv] + cosv * vecs[i][tv];
        vecs[i][sv] = ns;
        vecs[i][tv] = nt;
        for (int j = 0; j < 3; ++j)
            matrix.vecs[i][j] = vecs[i][j] / scale[i];
        matrix.vecs[i][3] = shift[i];
    }
    return matrix;
}

CompilerMatrix Q3ValveTextureVecs(const ValveTexture& texture) {
    CompilerMatrix matrix = {{{static_cast<float>(texture.uAxis.x), static_cast<float>(texture.uAxis.y),
                               static_cast<float>(texture.uAxis.z), static_cast<float>(texture.uOffset)},
                              {static_cast<float>(texture.vAxis.x), static_cast<float>(texture.vAxis.y),
                               static_cast<float>(texture.vAxis.z), static_cast<float>(texture.vOffset)}}};
    float scale[2] = {static_cast<float>(texture.uScale), static_cast<float>(texture.vScale)};
    for (int axis = 0; axis < 2; ++axis) {
        if (!scale[axis])
            scale[axis] = 1;
        for (int j = 0; j < 3; ++j)
            matrix.vecs[axis][j] /= scale[axis];
    }
    return matrix;
}

TexCoord CompilerTexCoord(const CompilerMatrix& m, const Vec3& p) {
    return {m.vecs[0][3] + (m.vecs[0][0] * p.x + m.vecs[0][1] * p.y + m.vecs[0][2] * p.z),
            m.vecs[1][3] + (m.vecs[1][0] * p.x + m.vecs[1][1] * p.y + m.vecs[1][2] * p.z)};
}

double CompilerError(const ValveTexture& valve, const QuakeProjection& quake, const FacePlane& plane,
                     const Vec3& p) {
    const TexCoord a = CompilerTexCoord(Q3ValveTextureVecs(valve), p);
    const TexCoord b = CompilerTexCoord(Q3QuakeTextureVecs(plane.stored.normal, quake), p);
    return std::hypot(a.s - b.s, a.t - b.t);
}

double LargestCompilerError(const ValveTexture& valve, const QuakeProjection& quake, const FacePlane& plane,
                            const std::vector<Vec3>& points) {
    double largest = 0;
    for (const Vec3& p : points)
        largest = std::max(largest, CompilerError(valve, quake, plane, p));
    return largest;
}

double SquaredCompilerError(const ValveTexture& valve, const QuakeProjection& quake, const FacePlane& plane,
                            const std::vector<Vec3>& points) {
    double sum = 0;
    for (const Vec3& p : points)
        sum += std::pow(CompilerError(valve, quake, plane, p), 2);
    return sum;
}

Vec3 Add(const Vec3& a, const Vec3& b, double f = 1) {
    return {a.x + f * b.x, a.y + f * b.y, a.z + f * b.z};
}

Vec3 Sub(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// Points of a face's plane, within and beyond its three points.
std::vector<Vec3> PointsOfPlane(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const double steps[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {-2, 3}, {5, -4}, {0.5, 0.25}, {3, 3}};
    std::vector<Vec3> points;
    for (const auto& st : steps)
        points.push_back(Add(Add(p0, Sub(p1, p0), st[0]), Sub(p2, p0), st[1]));
    return points;
}

// The three points of an axial face at `h`, in brush order, for each base plane.
struct ThreePoints {
    Vec3 p0, p1, p2;
};
ThreePoints Floor(double h) {
    return {{0, 0, h}, {0, 64, h}, {64, 0, h}};
}
ThreePoints Ceiling(double h) {
    return {{0, 0, h}, {64, 0, h}, {0, 64, h}};
}
ThreePoints West(double h) {
    return {{h, 0, 0}, {h, 0, 64}, {h, 64, 0}};
}
ThreePoints East(double h) {
    return {{h, 0, 0}, {h, 64, 0}, {h, 0, 64}};
}
ThreePoints South(double h) {
    return {{0, h, 0}, {64, h, 0}, {0, h, 64}};
}
ThreePoints North(double h) {
    return {{0, h, 0}, {0, h, 64}, {64, h, 0}};
}

FacePlane PlaneOf(const ThreePoints& face) {
    const std::optional<FacePlane> plane = FacePlaneFromPoints(face.p0, face.p1, face.p2);
    EXPECT_TRUE(plane.has_value());
    return plane.value_or(FacePlane{});
}

ValveTexture Valve(Vec3 u, double uOffset, Vec3 v, double vOffset, double uScale, double vScale) {
    return {u, uOffset, v, vOffset, 0, uScale, vScale};
}

const double kC45 = std::cos(std::atan(1.0)), kS45 = std::sin(std::atan(1.0));
const double kC225 = std::cos(std::atan(1.0) / 2), kS225 = std::sin(std::atan(1.0) / 2);
const double kC30 = std::sqrt(3.0) / 2;

// Faces facing up: on a 30 degree slope rising along +y, on a 45 degree ramp rising along +x (a
// tie of floor and east wall that the floor wins).
const ThreePoints kSlope30 = {{0, 0, 0}, {0, 64 * kC30, 32}, {64, 0, 0}};
const ThreePoints kRamp45 = {{0, 0, 0}, {0, 64, 0}, {64, 0, 64}};
// A face sloping along both x and y: normal (1, 1, 2) / sqrt(6).
const ThreePoints kCompound = {{0, 0, 0}, {0, 64, -32}, {64, 0, -32}};

struct FaceCase {
    const char* name;
    ThreePoints face;
    ValveTexture texture;
};

// Valve faces that are exactly a Quake projection.
const FaceCase kExactFaces[] = {
    {"floor", Floor(16), Valve({1, 0, 0}, 8, {0, -1, 0}, -4, 1, 1)},
    {"ceiling", Ceiling(128), Valve({1, 0, 0}, 0, {0, -1, 0}, 0, 1, 1)},
    {"west wall", West(48), Valve({0, 1, 0}, 3, {0, 0, -1}, 5, 1, 1)},
    {"east wall", East(-48), Valve({0, 1, 0}, -16, {0, 0, -1}, 12, 1, 1)},
    {"south wall", South(96), Valve({1, 0, 0}, 0, {0, 0, -1}, 32, 1, 1)},
    {"north wall", North(-8), Valve({1, 0, 0}, 7.5, {0, 0, -1}, 0, 1, 1)},
    {"floor turned 90", Floor(0), Valve({0, 1, 0}, 0, {1, 0, 0}, 0, 1, 1)},
    {"ceiling turned 90 the other way", Ceiling(0), Valve({0, -1, 0}, 10, {-1, 0, 0}, 0, 1, 1)},
    {"floor turned 45", Floor(32), Valve({kC45, kS45, 0}, 0, {kS45, -kC45, 0}, 0, 1, 1)},
    {"floor turned 45 as editors write it", Floor(32),
     Valve({0.707107, 0.707107, 0}, 1, {0.707107, -0.707107, 0}, 2, 1, 1)},
    {"west wall turned 22.5", West(-64), Valve({0, kC225, kS225}, 4, {0, kS225, -kC225}, 9, 1, 1)},
    {"north wall turned 22.5 the other way", North(40),
     Valve({kC225, 0, -kS225}, 0, {-kS225, 0, -kC225}, 0, 1, 1)},
    {"south wall turned 45", South(-24), Valve({kC45, 0, kS45}, 3, {kS45, 0, -kC45}, 0, 2, 2)},
    {"floor mirrored in u", Floor(8), Valve({-1, 0, 0}, 0, {0, -1, 0}, 0, 1, 1)},
    {"east wall mirrored in v", East(8), Valve({0, 1, 0}, 0, {0, 0, 1}, 0, 1, 1)},
    {"south wall mirrored by scale", South(8), Valve({1, 0, 0}, 0, {0, 0, -1}, 0, -1, 1)},
    {"fractional scales", Floor(-40), Valve({1, 0, 0}, 0.25, {0, -1, 0}, 13.75, 0.3, 1.75)},
    {"negative scales", West(0), Valve({0, 1, 0}, 0, {0, 0, -1}, 0, -0.5, -2)},
    {"turned with mixed scales", Ceiling(-8), Valve({kC225, kS225, 0}, 6, {kS225, -kC225, 0}, 0, -0.25, 4)},
    {"scale 0", North(0), Valve({1, 0, 0}, 2, {0, 0, -1}, 0, 0, 0)},
    {"axes longer than 1", Floor(0), Valve({2, 0, 0}, 0, {0, -0.5, 0}, 0, 1, 1)},
    {"axes leaning out of an axial face", Floor(24), Valve({1, 0, 0.5}, 3, {0, -1, 0.25}, 1, 1, 1)},
    {"axes in an axial face, turned off the base", East(16),
     Valve({0, 0.6, 0.8}, 0, {0, 0.8, -0.6}, 0, 1, 1)},
    {"world axes on a 45 degree ramp", kRamp45, Valve({1, 0, 0}, 0, {0, -1, 0}, 0, 1, 1)},
    {"face axes on a 45 degree ramp", kRamp45, Valve({kC45, 0, kS45}, 5, {0, -1, 0}, 0, 0.5, 0.5)},
    {"face axes on a 30 degree slope", kSlope30, Valve({1, 0, 0}, 0, {0, -kC30, -0.5}, 16, 1, 1)},
    {"world axes on a compound slope", kCompound, Valve({1, 0, 0}, 0, {0, -1, 0}, 0, 1, 1)},
};

TEST(ValveToQuake, ExactFacesGiveTheValveMappingToTheCompiler) {
    for (const FaceCase& c : kExactFaces) {
        SCOPED_TRACE(c.name);
        const FacePlane plane = PlaneOf(c.face);
        const std::optional<QuakeProjection> quake = ExactQuakeProjection(c.texture, plane);
        ASSERT_TRUE(quake.has_value());
        const std::vector<Vec3> points = PointsOfPlane(c.face.p0, c.face.p1, c.face.p2);
        EXPECT_LT(LargestCompilerError(c.texture, *quake, plane, points), 2e-3);
        // The module's own forward projections agree with the compiler's, in double.
        EXPECT_LT(LargestTextureError(c.texture, *quake, plane, points), 1e-8);
        // The fit finds the same mapping.
        const QuakeFit fit = NearestQuakeProjection(c.texture, plane, points);
        EXPECT_LT(fit.largestError, 1e-4);
        // Written values are canonical.
        EXPECT_GE(quake->rotation, 0);
        EXPECT_LT(quake->rotation, 360);
        EXPECT_FALSE(quake->scaleS < 0 && quake->scaleT < 0);
    }
}

TEST(ValveToQuake, ResultsAreTheNumbersAPersonWouldWrite) {
    const struct {
        const char* name;
        ThreePoints face;
        ValveTexture texture;
        QuakeProjection expected;
    } cases[] = {
        {"base", Floor(16), Valve({1, 0, 0}, 8, {0, -1, 0}, -4, 1, 1), {8, -4, 0, 1, 1}},
        {"turned 45", Floor(0), Valve({kC45, kS45, 0}, 0, {kS45, -kC45, 0}, 0, 1, 1), {0, 0, 45, 1, 1}},
        {"turned 90 with cos 90 in double",
         Floor(0),
         Valve({std::cos(2 * std::atan(1.0)), 1, 0}, 0, {1, -std::cos(2 * std::atan(1.0)), 0}, 0, 1, 1),
         {0, 0, 90, 1, 1}},
        {"turned 22.5",
         West(0),
         Valve({0, kC225, kS225}, 0, {0, kS225, -kC225}, 0, 1, 1),
         {0, 0, 22.5, 1, 1}},
        {"scale 0.1", Floor(0), Valve({1, 0, 0}, 0, {0, -1, 0}, 0, 0.1, 0.3), {0, 0, 0, 0.1, 0.3}},
        {"mirrored in u", Floor(0), Valve({-1, 0, 0}, 0, {0, -1, 0}, 0, 1, 1), {0, 0, 0, -1, 1}},
        {"mirrored in v", Floor(0), Valve({1, 0, 0}, 0, {0, 1, 0}, 0, 1, 1), {0, 0, 0, 1, -1}},
        {"turned 180", Floor(0), Valve({-1, 0, 0}, 0, {0, 1, 0}, 0, 1, 1), {0, 0, 180, 1, 1}},
        {"turned 270", South(0), Valve({0, 0, -1}, 0, {-1, 0, 0}, 0, 1, 1), {0, 0, 270, 1, 1}},
        {"scale 0", Floor(0), Valve({1, 0, 0}, 0, {0, -1, 0}, 0, 0, 0), {0, 0, 0, 1, 1}},
        // The shift takes the leaning part: s = x + 0.5 z + 3 = x + 15 on the plane z = 24.
        {"leaning axis", Floor(24), Valve({1, 0, 0.5}, 3, {0, -1, 0}, 1, 1, 1), {15, 1, 0, 1, 1}},
        {"45 degree ramp",
         kRamp45,
         Valve({kC45, 0, kS45}, 5, {0, -1, 0}, 0, 1, 1),
         {5, 0, 0, std::sqrt(0.5), 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QuakeProjection> quake = ExactQuakeProjection(c.texture, PlaneOf(c.face));
        ASSERT_TRUE(quake.has_value());
        EXPECT_EQ(quake->shiftS, c.expected.shiftS);
        EXPECT_EQ(quake->shiftT, c.expected.shiftT);
        EXPECT_EQ(quake->rotation, c.expected.rotation);
        EXPECT_NEAR(quake->scaleS, c.expected.scaleS, 1e-12 * std::fabs(c.expected.scaleS));
        EXPECT_EQ(quake->scaleT, c.expected.scaleT);
    }
}

// The corners of a parallelogram on the face, 128 by 192 units.
std::vector<Vec3> CornersOf(const ThreePoints& face) {
    const Vec3 a = Sub(face.p1, face.p0), b = Sub(face.p2, face.p0);
    return {face.p0, Add(face.p0, a, 2), Add(Add(face.p0, a, 2), b, 3), Add(face.p0, b, 3)};
}

// Unit axes lying in a face: one along its first edge, the other across it.
ValveTexture FaceAligned(const ThreePoints& face, double uScale, double vScale) {
    const Vec3 edge = Sub(face.p1, face.p0), other = Sub(face.p2, face.p0);
    const double length = std::sqrt(edge.x * edge.x + edge.y * edge.y + edge.z * edge.z);
    const Vec3 u = {edge.x / length, edge.y / length, edge.z / length};
    const double along = u.x * other.x + u.y * other.y + u.z * other.z;
    Vec3 v = Add(other, u, -along);
    const double vLength = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    v = {v.x / vLength, v.y / vLength, v.z / vLength};
    return Valve(u, 3, v, -7, uScale, vScale);
}

// Valve faces with no exact Quake projection.
const FaceCase kSkewedFaces[] = {
    {"sheared axes on a floor", Floor(16), Valve({1, 0, 0}, 0, {0.5, -1, 0}, 0, 1, 1)},
    {"sheared axes on a wall", West(32), Valve({0, 1, 0.3}, 4, {0, 0, -1}, 2, 0.5, 0.5)},
    {"face axes on a compound slope", kCompound, FaceAligned(kCompound, 1, 1)},
    {"face axes on a compound slope, scaled", kCompound, FaceAligned(kCompound, 0.25, -2)},
};

// The corners of a long thin strip on the face, 512 by 16 units: the fit must weigh its length.
std::vector<Vec3> StripOf(const ThreePoints& face) {
    const Vec3 a = Sub(face.p1, face.p0), b = Sub(face.p2, face.p0);
    return {face.p0, Add(face.p0, a, 8), Add(Add(face.p0, a, 8), b, 0.25), Add(face.p0, b, 0.25)};
}

TEST(ValveToQuake, SkewedFacesGetTheLeastSquaresFit) {
    for (const FaceCase& c : kSkewedFaces) {
        const FacePlane plane = PlaneOf(c.face);
        EXPECT_FALSE(ExactQuakeProjection(c.texture, plane).has_value()) << c.name;
        for (const std::vector<Vec3>& corners : {CornersOf(c.face), StripOf(c.face)}) {
            SCOPED_TRACE(::testing::Message()
                         << c.name << ", " << corners.size() << " corners, first edge "
                         << std::hypot(corners[1].x - corners[0].x, corners[1].y - corners[0].y,
                                       corners[1].z - corners[0].z));
            const QuakeFit fit = NearestQuakeProjection(c.texture, plane, corners);
            const QuakeProjection& q = fit.projection;

            // The reported error is the largest corner error the compiler would show.
            EXPECT_NEAR(fit.largestError, LargestCompilerError(c.texture, q, plane, corners), 2e-3);

            // Better than writing the base projection with the Valve offsets.
            const QuakeProjection base = {c.texture.uOffset, c.texture.vOffset, 0, 1, 1};
            EXPECT_LT(fit.largestError, LargestCompilerError(c.texture, base, plane, corners));

            // A least squares minimum: no nearby projection does better over the corners.
            const double best = SquaredCompilerError(c.texture, q, plane, corners);
            const QuakeProjection nearby[] = {
                {q.shiftS + 0.1, q.shiftT, q.rotation, q.scaleS, q.scaleT},
                {q.shiftS, q.shiftT - 0.1, q.rotation, q.scaleS, q.scaleT},
                {q.shiftS, q.shiftT, q.rotation + 0.05, q.scaleS, q.scaleT},
                {q.shiftS, q.shiftT, q.rotation - 0.05, q.scaleS, q.scaleT},
                {q.shiftS, q.shiftT, q.rotation, q.scaleS * 1.002, q.scaleT},
                {q.shiftS, q.shiftT, q.rotation, q.scaleS / 1.002, q.scaleT},
                {q.shiftS, q.shiftT, q.rotation, q.scaleS, q.scaleT * 1.002},
                {q.shiftS, q.shiftT, q.rotation, q.scaleS, q.scaleT / 1.002},
            };
            for (const QuakeProjection& other : nearby)
                EXPECT_GT(SquaredCompilerError(c.texture, other, plane, corners), best);
        }
    }
}

TEST(ValveToQuake, AnAxisAlongTheNormalIsAConstantCoordinate) {
    // t = z + 9 is 9 all over a floor: the fit holds it with the largest scale.
    const ValveTexture texture = Valve({1, 0, 0}, 5, {0, 0, 1}, 9, 1, 1);
    const FacePlane plane = PlaneOf(Floor(0));
    EXPECT_FALSE(ExactQuakeProjection(texture, plane).has_value());
    const std::vector<Vec3> corners = CornersOf(Floor(0));
    const QuakeFit fit = NearestQuakeProjection(texture, plane, corners);
    EXPECT_EQ(fit.projection.scaleT, 1e6);
    EXPECT_NEAR(fit.projection.shiftT, 9, 1e-3);
    EXPECT_LT(fit.largestError, 1e-3);
    EXPECT_NEAR(fit.largestError, LargestCompilerError(texture, fit.projection, plane, corners), 1e-3);
}

// The sum of squared texture errors, in double, of the best Quake projection at one angle: at a
// fixed rotation each coordinate is a straight line in the corners' turned base-plane coordinate,
// fitted by ordinary least squares. A way to the least squares fit that shares nothing with the
// one under test.
double RandomIn(std::mt19937& random, double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
}

// A random plane through three points, its normal any way at all.
ThreePoints RandomFace(std::mt19937& random) {
    std::normal_distribution<double> gauss;
    Vec3 n = {gauss(random), gauss(random), gauss(random)};
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    n = {n.x / length, n.y / length, n.z / length};
    const Vec3 helper = std::fabs(n.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 e1 = {n.y * helper.z - n.z * helper.y, n.z * helper.x - n.x * helper.z,
               n.x * helper.y - n.y * helper.x};
    const double l1 = std::sqrt(e1.x * e1.x + e1.y * e1.y + e1.z * e1.z);
    e1 = {e1.x / l1, e1.y / l1, e1.z / l1};
    const Vec3 e2 = {n.y * e1.z - n.z * e1.y, n.z * e1.x - n.x * e1.z, n.x * e1.y - n.y * e1.x};
    const Vec3 p0 = Add(Add({0, 0, 0}, n, RandomIn(random, -512, 512)), e1, RandomIn(random, -100, 100));
    return {p0, Add(p0, e1, 64), Add(p0, e2, 64)};
}

QuakeProjection RandomProjection(std::mt19937& random) {
    const double angles[] = {0, 90, 180, 270, -90, 360, 45, 22.5, 315, 1e-13};
    const double rotation = random() % 2 ? angles[random() % 10] : RandomIn(random, -360, 360);
    const auto scale = [&] {
        const unsigned kind = random() % 8;
        if (kind == 0)
            return 0.0;
        const double magnitude = RandomIn(random, 0.25, 4);
        return kind % 2 ? -magnitude : magnitude;
    };
    return {RandomIn(random, -300, 300), RandomIn(random, -300, 300), rotation, scale(), scale()};
}

constexpr double kPi = 3.14159265358979323846;

double BestSquaredErrorAtAngle(const ValveTexture& valve, const FacePlane& plane,
                               const std::vector<Vec3>& corners, double degrees) {
    const BaseAxes base = TextureBaseAxes(plane.stored.normal);
    const double c = std::cos(degrees * kPi / 180), s = std::sin(degrees * kPi / 180);
    double sum = 0;
    for (int axis = 0; axis < 2; ++axis) {
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0, syy = 0;
        for (const Vec3& corner : corners) {
            const double a = base.a == 0 ? corner.x : base.a == 1 ? corner.y : corner.z;
            const double b = base.b == 0 ? corner.x : base.b == 1 ? corner.y : corner.z;
            const double x = axis == 0 ? c * a + s * b : s * a - c * b;
            const TexCoord st = ValveTexCoord(valve, corner);
            const double y = axis == 0 ? st.s : st.t;
            n += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
            syy += y * y;
        }
        const double vx = sxx - sx * sx / n, vxy = sxy - sx * sy / n, vy = syy - sy * sy / n;
        sum += vy - (vx > 0 ? vxy * vxy / vx : 0);
    }
    return sum;
}

TEST(ValveToQuake, TheFitIsTheBestOverEveryAngle) {
    // Random faces with random axes, and corners of thin and broad polygons: no angle on a fine
    // grid, each with its best scales and shifts, does better than the fit.
    std::mt19937 random(2026);
    std::normal_distribution<double> gauss;
    for (int i = 0; i < 300; ++i) {
        const ThreePoints face = RandomFace(random);
        const FacePlane plane = PlaneOf(face);
        const Vec3 a = Sub(face.p1, face.p0), b = Sub(face.p2, face.p0);
        const double length = RandomIn(random, 0.5, 8), width = i % 3 == 0 ? 0.02 : RandomIn(random, 0.5, 8);
        const std::vector<Vec3> corners = {face.p0, Add(face.p0, a, length),
                                           Add(Add(face.p0, a, length), b, width), Add(face.p0, b, width),
                                           Add(face.p0, a, length / 3)};
        const ValveTexture valve =
            Valve({gauss(random), gauss(random), gauss(random)}, RandomIn(random, -64, 64),
                  {gauss(random), gauss(random), gauss(random)}, RandomIn(random, -64, 64),
                  RandomIn(random, 0.25, 2), RandomIn(random, -2, -0.25));
        const QuakeFit fit = NearestQuakeProjection(valve, plane, corners);
        double fitted = 0;
        for (const Vec3& corner : corners) {
            const TexCoord v = ValveTexCoord(valve, corner), q = QuakeTexCoord(fit.projection, plane, corner);
            fitted += (v.s - q.s) * (v.s - q.s) + (v.t - q.t) * (v.t - q.t);
        }
        double best = BestSquaredErrorAtAngle(valve, plane, corners, 0);
        for (int step = 1; step < 3600; ++step)
            best = std::min(best, BestSquaredErrorAtAngle(valve, plane, corners, step * 0.05));
        EXPECT_LE(fitted, best * (1 + 1e-6) + 1e-6) << "face " << i;
    }
}

TEST(ValveToQuake, AnEvenSpreadHasTheFitOfNoCorners) {
    // A square's corners are spread alike in every direction, as no corners are: both fits have
    // the same angle and scales, and the square's is the best of its neighbours.
    for (const FaceCase& c : kSkewedFaces) {
        const FacePlane plane = PlaneOf(c.face);
        const Vec3 a = Sub(c.face.p1, c.face.p0), b = Sub(c.face.p2, c.face.p0);
        const std::vector<Vec3> square = {c.face.p0, Add(c.face.p0, a, 1), Add(Add(c.face.p0, a, 1), b, 1),
                                          Add(c.face.p0, b, 1)};
        const QuakeFit none = NearestQuakeProjection(c.texture, plane, {});
        const QuakeFit fit = NearestQuakeProjection(c.texture, plane, square);
        EXPECT_NEAR(none.projection.rotation, fit.projection.rotation, 1e-6) << c.name;
        EXPECT_NEAR(none.projection.scaleS, fit.projection.scaleS, 1e-9 * std::fabs(fit.projection.scaleS))
            << c.name;
        EXPECT_NEAR(none.projection.scaleT, fit.projection.scaleT, 1e-9 * std::fabs(fit.projection.scaleT))
            << c.name;
        double best = BestSquaredErrorAtAngle(c.texture, plane, square, 0);
        for (int step = 1; step < 3600; ++step)
            best = std::min(best, BestSquaredErrorAtAngle(c.texture, plane, square, step * 0.05));
        EXPECT_LE(SquaredCompilerError(c.texture, fit.projection, plane, square), best * (1 + 1e-4) + 1e-4)
            << c.name;
    }
}

TEST(QuakeTexCoord, TurnsByAnyAngleAsCosineAndSineDo) {
    // Coordinates at angles of every size, huge ones too, against cos and sin of the C library.
    const FacePlane plane = PlaneOf(Floor(0));
    const Vec3 point = {3000, -2000, 0};
    for (double degrees : {0.0, 1e-9, 0.3, 22.5, 45.0, 89.999, 90.0, 137.0, 180.0, 271.5, 359.99, -45.0,
                           720.5, -1e5, 123456.789, 1e9, 1e30}) {
        const QuakeProjection q = {0, 0, degrees, 1, 1};
        const TexCoord st = QuakeTexCoord(q, plane, point);
        const double r = degrees * (kPi / 180); // as the compilers turn degrees into radians
        const double c = degrees == 90 ? 0 : std::cos(r), s = degrees == 90 ? 1 : std::sin(r);
        // S = (cos, sin) and T = (sin, -cos) over x and y, where the floor's base axes lie.
        EXPECT_NEAR(st.s, c * point.x + s * point.y, 1e-9) << degrees;
        EXPECT_NEAR(st.t, s * point.x - c * point.y, 1e-9) << degrees;
    }
}

TEST(QuakeToValve, GivesTheQuakeMappingEverywhereAndReadsBack) {
    std::mt19937 random(20240611);
    for (int i = 0; i < 300; ++i) {
        const ThreePoints face = RandomFace(random);
        const FacePlane plane = PlaneOf(face);
        const QuakeProjection quake = RandomProjection(random);
        SCOPED_TRACE(::testing::Message() << "case " << i << ": rotation " << quake.rotation << " scales "
                                          << quake.scaleS << " " << quake.scaleT);
        const ValveTexture valve = ValveTextureFromQuake(quake, plane);

        // The same texture coordinates, as the compiler computes them, on the plane and off it.
        const CompilerMatrix fromQuake = Q3QuakeTextureVecs(plane.stored.normal, quake);
        const CompilerMatrix fromValve = Q3ValveTextureVecs(valve);
        for (int k = 0; k < 8; ++k) {
            const Vec3 p = {RandomIn(random, -400, 400), RandomIn(random, -400, 400),
                            RandomIn(random, -400, 400)};
            const TexCoord a = CompilerTexCoord(fromQuake, p), b = CompilerTexCoord(fromValve, p);
            EXPECT_NEAR(a.s, b.s, 2e-3);
            EXPECT_NEAR(a.t, b.t, 2e-3);
        }

        // Unit axes, scales in the scale fields, and texture axes that stand out of the face, which
        // the GoldSrc compiler checks ("Texture axis perpendicular to face").
        EXPECT_NEAR(std::hypot(valve.uAxis.x, valve.uAxis.y, valve.uAxis.z), 1, 1e-8);
        EXPECT_NEAR(std::hypot(valve.vAxis.x, valve.vAxis.y, valve.vAxis.z), 1, 1e-8);
        EXPECT_NE(valve.uScale, 0);
        EXPECT_NE(valve.vScale, 0);
        const Vec3& u = valve.uAxis;
        const Vec3& v = valve.vAxis;
        const Vec3 across = {v.y * u.z - v.z * u.y, v.z * u.x - v.x * u.z, v.x * u.y - v.y * u.x};
        const Vec3& n = plane.exact.normal;
        EXPECT_GT(std::fabs(across.x * n.x + across.y * n.y + across.z * n.z), 0.5);

        // Back to Quake: the canonical form of the projection, and the same mapping.
        const std::optional<QuakeProjection> back = ExactQuakeProjection(valve, plane);
        ASSERT_TRUE(back.has_value());
        const QuakeProjection canonical = CanonicalQuakeProjection(quake);
        EXPECT_NEAR(back->shiftS, canonical.shiftS, 1e-9 * 300);
        EXPECT_NEAR(back->shiftT, canonical.shiftT, 1e-9 * 300);
        const double turn = std::fabs(back->rotation - canonical.rotation);
        EXPECT_LT(std::min(turn, 360 - turn), 1e-6);
        EXPECT_NEAR(back->scaleS, canonical.scaleS, 1e-8 * std::fabs(canonical.scaleS));
        EXPECT_NEAR(back->scaleT, canonical.scaleT, 1e-8 * std::fabs(canonical.scaleT));
        EXPECT_EQ(valve.rotation, canonical.rotation);
        const std::vector<Vec3> points = PointsOfPlane(face.p0, face.p1, face.p2);
        EXPECT_LT(LargestCompilerError(valve, *back, plane, points), 2e-3);
    }
}

TEST(QuakeToValve, BaseProjectionsGiveTheEditorsAxes) {
    const struct {
        ThreePoints face;
        Vec3 u, v;
    } cases[] = {
        {Floor(0), {1, 0, 0}, {0, -1, 0}}, {Ceiling(0), {1, 0, 0}, {0, -1, 0}},
        {West(0), {0, 1, 0}, {0, 0, -1}},  {East(0), {0, 1, 0}, {0, 0, -1}},
        {South(0), {1, 0, 0}, {0, 0, -1}}, {North(0), {1, 0, 0}, {0, 0, -1}},
    };
    for (const auto& c : cases) {
        const ValveTexture valve = ValveTextureFromQuake({12.5, -3, 0, 0, 0.5}, PlaneOf(c.face));
        EXPECT_EQ(valve.uAxis.x, c.u.x);
        EXPECT_EQ(valve.uAxis.y, c.u.y);
        EXPECT_EQ(valve.uAxis.z, c.u.z);
        EXPECT_EQ(valve.vAxis.x, c.v.x);
        EXPECT_EQ(valve.vAxis.y, c.v.y);
        EXPECT_EQ(valve.vAxis.z, c.v.z);
        EXPECT_EQ(valve.uOffset, 12.5);
        EXPECT_EQ(valve.vOffset, -3);
        EXPECT_EQ(valve.rotation, 0);
        EXPECT_EQ(valve.uScale, 1); // 0 means 1
        EXPECT_EQ(valve.vScale, 0.5);
    }
    // Turned by 30 degrees on a floor: exact halves, no 0.49999999999999994.
    const ValveTexture turned = ValveTextureFromQuake({0, 0, 30, 1, 1}, PlaneOf(Floor(0)));
    EXPECT_EQ(turned.uAxis.y, 0.5);
    EXPECT_EQ(turned.vAxis.x, 0.5);
    EXPECT_EQ(turned.rotation, 30);
}

// q3map2's brush primitive texturing (qmath.h ComputeAxisBase, surface.cpp), in its singles.
void Q3ComputeAxisBase(const float normal[3], float texS[3], float texT[3]) {
    auto same = [](float a, float b) { return std::fabs(a - b) < 1e-6f; };
    if (same(normal[0], 0) && same(normal[1], 0) && same(normal[2], 1)) {
        texS[0] = 0, texS[1] = 1, texS[2] = 0;
        texT[0] = 1, texT[1] = 0, texT[2] = 0;
    } else if (same(normal[0], 0) && same(normal[1], 0) && same(normal[2], -1)) {
        texS[0] = 0, texS[1] = 1, texS[2] = 0;
        texT[0] = -1, texT[1] = 0, texT[2] = 0;
    } else {
        // texS = normalised(normal x up); texT = normalised(normal x texS); negate texS
        float s[3] = {normal[1], -normal[0], 0};
        float length = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        for (float& c : s)
            c /= length;
        float t[3] = {normal[1] * s[2] - normal[2] * s[1], normal[2] * s[0] - normal[0] * s[2],
                      normal[0] * s[1] - normal[1] * s[0]};
        length = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        for (int i = 0; i < 3; ++i) {
            texS[i] = -s[i];
            texT[i] = t[i] / length;
        }
    }
}

TEST(BrushPrimitiveTexCoord, CountsFromTheCompilersAxisBase) {
    const double matrices[][2][3] = {
        {{0.03125, 0, 0}, {0, 0.03125, 0}},
        {{0, -0.0156299993, 1.5}, {0.0156199997, 0, -4.5}},
        {{0.0221, 0.0221, -0.7071}, {-0.0221, 0.0221, 3}},
    };
    const ThreePoints faces[] = {Floor(64), Ceiling(-8), West(32),
                                 East(-16), South(8),    North(-40),
                                 kSlope30,  kRamp45,     {{0, 0, 0}, {64, 0, 32}, {0, 64, 32}}};
    for (const ThreePoints& face : faces) {
        const FacePlane plane = PlaneOf(face);
        const float normal[3] = {static_cast<float>(plane.stored.normal.x),
                                 static_cast<float>(plane.stored.normal.y),
                                 static_cast<float>(plane.stored.normal.z)};
        float texS[3], texT[3];
        Q3ComputeAxisBase(normal, texS, texT);
        for (const auto& m : matrices) {
            for (const Vec3& p : PointsOfPlane(face.p0, face.p1, face.p2)) {
                const float x = static_cast<float>(p.x * texS[0] + p.y * texS[1] + p.z * texS[2]);
                const float y = static_cast<float>(p.x * texT[0] + p.y * texT[1] + p.z * texT[2]);
                const double s = 64 * (m[0][0] * x + m[0][1] * y + m[0][2]);
                const double t = 128 * (m[1][0] * x + m[1][1] * y + m[1][2]);
                const TexCoord st = BrushPrimitiveTexCoord(m, 64, 128, plane, p);
                EXPECT_NEAR(st.s, s, 1e-3) << p.x << " " << p.y << " " << p.z;
                EXPECT_NEAR(st.t, t, 1e-3) << p.x << " " << p.y << " " << p.z;
            }
        }
    }
}

TEST(CanonicalQuakeProjection, PicksOneOfTheTwoFormsOfEachMapping) {
    const struct {
        QuakeProjection in, out;
    } cases[] = {
        // Both scales negative: turned by 180 degrees instead.
        {{0, 0, 180, -1, -1}, {0, 0, 0, 1, 1}},
        {{0, 0, 10, -2, -0.5}, {0, 0, 190, 2, 0.5}},
        // Mirrored: the form whose angle is nearest 0, a tie at 90 / 270 going to 90.
        {{0, 0, 0, -1, 1}, {0, 0, 0, -1, 1}},
        {{0, 0, 200, -1, 1}, {0, 0, 20, 1, -1}},
        {{0, 0, 270, 1, -1}, {0, 0, 90, -1, 1}},
        {{0, 0, 90, 1, -1}, {0, 0, 90, 1, -1}},
        // Angles in [0, 360).
        {{0, 0, -90, 2, 2}, {0, 0, 270, 2, 2}},
        {{0, 0, 450, 1, 1}, {0, 0, 90, 1, 1}},
        {{0, 0, -1e-14, 1, 1}, {0, 0, 0, 1, 1}},
        {{0, 0, 359.99999999999994, 1, 1}, {0, 0, 0, 1, 1}},
        // Scale 0 means 1; double arithmetic's last digits go.
        {{5, 6, 0, 0, 0}, {5, 6, 0, 1, 1}},
        {{1e-14, -2.0000000000000004, 0, 0.9999999999999998, 1}, {0, -2, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        const QuakeProjection out = CanonicalQuakeProjection(c.in);
        SCOPED_TRACE(::testing::Message()
                     << "rotation " << c.in.rotation << " scales " << c.in.scaleS << " " << c.in.scaleT);
        EXPECT_EQ(out.shiftS, c.out.shiftS);
        EXPECT_EQ(out.shiftT, c.out.shiftT);
        EXPECT_EQ(out.rotation, c.out.rotation);
        EXPECT_EQ(out.scaleS, c.out.scaleS);
        EXPECT_EQ(out.scaleT, c.out.scaleT);
        // The same mapping to the compiler.
        const FacePlane plane = PlaneOf(West(0));
        const std::vector<Vec3> points = PointsOfPlane({0, -100, 50}, {0, 200, 20}, {0, 30, -300});
        const ValveTexture fromIn = ValveTextureFromQuake(c.in, plane);
        EXPECT_LT(LargestCompilerError(fromIn, c.in, plane, points), 2e-3);
        EXPECT_LT(LargestCompilerError(fromIn, out, plane, points), 2e-3);
    }
}

TEST(FacePlaneFromPoints, PointsOnOneLineMakeNoPlane) {
    const Vec3 lines[][3] = {
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
        {{16, 16, 16}, {16, 16, 16}, {16, 16, 16}},
        {{0, 0, 0}, {0, 0, 0}, {64, 0, 0}},
        {{-64, 32, 8}, {0, 32, 8}, {128, 32, 8}},
        {{0.1, 0.1, 0.1}, {0.2, 0.2, 0.2}, {0.3, 0.3, 0.3}},
        {{0, 0, 0}, {1e300, 0, 0}, {0, 1e300, 0}}, // no finite plane
    };
    for (const auto& points : lines)
        EXPECT_FALSE(FacePlaneFromPoints(points[0], points[1], points[2]).has_value());
}

TEST(FacePlaneFromPoints, AsTheCompilerMakesIt) {
    // Outward normal for points clockwise from outside, distance along it.
    const FacePlane floor = PlaneOf(Floor(16));
    EXPECT_EQ(floor.exact.normal.x, 0);
    EXPECT_EQ(floor.exact.normal.y, 0);
    EXPECT_EQ(floor.exact.normal.z, 1);
    EXPECT_EQ(floor.exact.dist, 16);
    const FacePlane east = PlaneOf(East(-40));
    EXPECT_EQ(east.exact.normal.x, -1);
    EXPECT_EQ(east.exact.dist, 40);

    // A slanted plane: stored in singles.
    const FacePlane slope = PlaneOf(kSlope30);
    EXPECT_NEAR(slope.exact.normal.y, -0.5, 1e-15);
    EXPECT_EQ(slope.stored.normal.y, static_cast<float>(slope.exact.normal.y));
    EXPECT_EQ(slope.stored.normal.z, static_cast<float>(slope.exact.normal.z));
    EXPECT_NE(slope.stored.normal.z, slope.exact.normal.z);

    // A normal 0.0001 off the z axis is snapped onto it; the distance then goes through the points'
    // centre, and stays off the whole number (0.0333 is more than 0.005 from 0).
    const std::optional<FacePlane> nearFloor = FacePlaneFromPoints({0, 0, 0}, {0, 1000, 0}, {1000, 0, 0.1});
    ASSERT_TRUE(nearFloor.has_value());
    EXPECT_NEAR(nearFloor->exact.normal.x, -1e-4, 1e-9);
    EXPECT_EQ(nearFloor->stored.normal.x, 0);
    EXPECT_EQ(nearFloor->stored.normal.y, 0);
    EXPECT_EQ(nearFloor->stored.normal.z, 1);
    EXPECT_EQ(nearFloor->stored.dist, static_cast<float>(0.1 / 3));

    // 0.001 off an axis is not snapped (but a component below 0.00005 is).
    const std::optional<FacePlane> tilted = FacePlaneFromPoints({0, 0, 0}, {0, 1000, 0.01}, {1000, 0, 1});
    ASSERT_TRUE(tilted.has_value());
    EXPECT_NEAR(tilted->stored.normal.x, -0.001, 1e-6);
    EXPECT_EQ(tilted->stored.normal.y, 0);
    EXPECT_NE(tilted->exact.normal.y, 0);

    // An axial plane's distance is snapped to a whole number within 0.005, not beyond.
    EXPECT_EQ(PlaneOf(Floor(10.003)).stored.dist, 10);
    EXPECT_EQ(PlaneOf(Floor(10.003)).exact.dist, 10.003);
    EXPECT_EQ(PlaneOf(Floor(10.01)).stored.dist, static_cast<float>(10.01));
    EXPECT_EQ(PlaneOf(West(-7.996)).stored.dist, -8);
}

TEST(TextureBaseAxes, PicksTheCompilersAxesAndBreaksTiesItsWay) {
    const double r2 = std::sqrt(0.5), r3 = std::sqrt(1.0 / 3);
    const struct {
        Vec3 normal;
        Vec3 expected;
    } cases[] = {
        {{0, 0, 1}, {0, 0, 1}},
        {{0, 0, -1}, {0, 0, -1}},
        {{1, 0, 0}, {1, 0, 0}},
        {{-1, 0, 0}, {-1, 0, 0}},
        {{0, 1, 0}, {0, 1, 0}},
        {{0, -1, 0}, {0, -1, 0}},
        {{r2, 0, r2}, {0, 0, 1}},
        {{-r2, 0, -r2}, {0, 0, -1}},
        {{0, r2, r2}, {0, 0, 1}},
        {{0, -r2, -r2}, {0, 0, -1}},
        {{r2, r2, 0}, {1, 0, 0}},
        {{-r2, -r2, 0}, {-1, 0, 0}},
        {{-r2, r2, 0}, {-1, 0, 0}},
        {{r2, -r2, 0}, {1, 0, 0}},
        {{r3, r3, r3}, {0, 0, 1}},
        {{-r3, -r3, -r3}, {0, 0, -1}},
        {{0.7071, 0.70715, 0}, {1, 0, 0}}, // later axis not 0.0001 ahead
        {{0.7070, 0.7072, 0}, {0, 1, 0}},  // now it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.normal.x << " " << c.normal.y << " " << c.normal.z);
        const BaseAxes base = TextureBaseAxes(c.normal);
        EXPECT_EQ(base.normal.x, c.expected.x);
        EXPECT_EQ(base.normal.y, c.expected.y);
        EXPECT_EQ(base.normal.z, c.expected.z);
    }
    // The axes and the components they turn, against the compiler's table, over many normals.
    std::mt19937 random(7);
    std::normal_distribution<double> gauss;
    for (int i = 0; i < 2000; ++i) {
        Vec3 n = {gauss(random), gauss(random), gauss(random)};
        const double length = std::hypot(n.x, n.y, n.z);
        n = {n.x / length, n.y / length, n.z / length};
        const BaseAxes base = TextureBaseAxes(n);
        const float* table = kQ3BaseAxis[Q3BestAxis(n) * 3];
        ASSERT_EQ(base.normal.x, table[0]);
        ASSERT_EQ(base.normal.y, table[1]);
        ASSERT_EQ(base.normal.z, table[2]);
        ASSERT_EQ(base.s.x, table[3]);
        ASSERT_EQ(base.s.y, table[4]);
        ASSERT_EQ(base.s.z, table[5]);
        ASSERT_EQ(base.t.x, table[6]);
        ASSERT_EQ(base.t.y, table[7]);
        ASSERT_EQ(base.t.z, table[8]);
        const double s[3] = {base.s.x, base.s.y, base.s.z}, t[3] = {base.t.x, base.t.y, base.t.z};
        ASSERT_NE(s[base.a], 0);
        ASSERT_NE(t[base.b], 0);
    }
}

TEST(NormalizeDegrees, GivesTheSameAngleInZeroTo360) {
    EXPECT_EQ(NormalizeDegrees(0), 0);
    EXPECT_EQ(NormalizeDegrees(-90), 270);
    EXPECT_EQ(NormalizeDegrees(360), 0);
    EXPECT_EQ(NormalizeDegrees(725), 5);
    EXPECT_EQ(NormalizeDegrees(-1e-20), 0);
    EXPECT_FALSE(std::signbit(NormalizeDegrees(-0.0)));
    EXPECT_EQ(NormalizeDegrees(-360), 0);
    EXPECT_EQ(NormalizeDegrees(22.5), 22.5);
}

std::vector<FacePlane> Brush(const std::vector<ThreePoints>& faces) {
    std::vector<FacePlane> brush;
    for (const ThreePoints& face : faces)
        brush.push_back(PlaneOf(face));
    return brush;
}

std::vector<Vec3> PolygonOf(const std::vector<FacePlane>& brush, std::size_t face) {
    std::vector<Vec3> corners, scratch;
    FacePolygon(brush, face, corners, scratch);
    return corners;
}

// True when the polygon holds exactly the expected corners (in any order, each once).
::testing::AssertionResult HasCorners(const std::vector<Vec3>& polygon, const std::vector<Vec3>& expected) {
    if (polygon.size() != expected.size())
        return ::testing::AssertionFailure() << polygon.size() << " corners, not " << expected.size();
    for (const Vec3& e : expected) {
        const auto found = std::count_if(polygon.begin(), polygon.end(), [&](const Vec3& p) {
            return std::hypot(p.x - e.x, p.y - e.y, p.z - e.z) < 1e-6;
        });
        if (found != 1)
            return ::testing::AssertionFailure()
                   << "corner " << e.x << " " << e.y << " " << e.z << " found " << found << " times";
    }
    return ::testing::AssertionSuccess();
}

const std::vector<ThreePoints> kCube = {Floor(64), Ceiling(0), West(64), East(0), South(64), North(0)};

TEST(FacePolygon, CubeFaceIsItsSquareInOrder) {
    const std::vector<FacePlane> cube = Brush(kCube);
    const std::vector<Vec3> top = PolygonOf(cube, 0);
    EXPECT_TRUE(HasCorners(top, {{0, 0, 64}, {64, 0, 64}, {64, 64, 64}, {0, 64, 64}}));
    // In order around the face: every edge is a side of the square.
    for (std::size_t i = 0; i < top.size(); ++i) {
        const Vec3& p = top[i];
        const Vec3& q = top[(i + 1) % top.size()];
        EXPECT_DOUBLE_EQ(std::hypot(p.x - q.x, p.y - q.y, p.z - q.z), 64);
    }
    EXPECT_TRUE(HasCorners(PolygonOf(cube, 3), {{0, 0, 0}, {0, 64, 0}, {0, 64, 64}, {0, 0, 64}}));
}

TEST(FacePolygon, WedgeFaces) {
    const ThreePoints slope = {{64, 0, 0}, {0, 0, 64}, {0, 64, 64}}; // x + z = 64, facing up and out
    const std::vector<FacePlane> wedge = Brush({Ceiling(0), East(0), North(0), South(64), slope});
    EXPECT_TRUE(HasCorners(PolygonOf(wedge, 2), {{0, 0, 0}, {64, 0, 0}, {0, 0, 64}}));
    EXPECT_TRUE(HasCorners(PolygonOf(wedge, 4), {{64, 0, 0}, {64, 64, 0}, {0, 64, 64}, {0, 0, 64}}));
}

TEST(FacePolygon, FacesCutAwayOrWithoutAreaAreEmpty) {
    // A plane beyond the cube's top: nothing of it is left.
    std::vector<ThreePoints> beyond = kCube;
    beyond.push_back(Floor(100));
    EXPECT_TRUE(PolygonOf(Brush(beyond), 6).empty());
    // A plane touching the cube along an edge only: no area.
    std::vector<ThreePoints> edge = kCube;
    edge.push_back({{128, 0, 0}, {64, 0, 64}, {64, 64, 64}}); // x + z = 128
    EXPECT_TRUE(PolygonOf(Brush(edge), 6).empty());
    // A speck: a triangle 2e-6 units across on top of a thin pyramid.
    const double r2 = std::sqrt(0.5);
    const std::vector<FacePlane> speck = {
        {{{0, 0, 1}, 0}, {{0, 0, 1}, 0}},   {{{-1, 0, 0}, 0}, {{-1, 0, 0}, 0}},
        {{{0, -1, 0}, 0}, {{0, -1, 0}, 0}}, {{{r2, r2, 0}, 2e-6 * r2}, {{r2, r2, 0}, 2e-6 * r2}},
        {{{0, 0, -1}, 1}, {{0, 0, -1}, 1}},
    };
    EXPECT_TRUE(PolygonOf(speck, 0).empty());
    EXPECT_EQ(PolygonOf(speck, 3).size(), 4u); // its long side is a face
    // An out-of-range face index gives nothing.
    EXPECT_TRUE(PolygonOf(Brush(kCube), 6).empty());
}

TEST(FacePolygon, DuplicateAndOppositePlanesCutNothing) {
    std::vector<ThreePoints> twice = kCube;
    twice.push_back(Floor(64));
    twice.push_back(Ceiling(64)); // the top face turned inward
    const std::vector<FacePlane> brush = Brush(twice);
    const std::vector<Vec3> square = {{0, 0, 64}, {64, 0, 64}, {64, 64, 64}, {0, 64, 64}};
    EXPECT_TRUE(HasCorners(PolygonOf(brush, 0), square));
    EXPECT_TRUE(HasCorners(PolygonOf(brush, 6), square));
    EXPECT_TRUE(HasCorners(PolygonOf(brush, 7), square));
}

TEST(FacePolygon, CornersFeedTheFit) {
    // A skewed face of a real brush shape: the fit over its polygon reports the compiler's error.
    const std::vector<FacePlane> cube = Brush(kCube);
    const ValveTexture sheared = Valve({1, 0, 0}, 0, {0.25, -1, 0}, 0, 1, 1);
    const std::vector<Vec3> top = PolygonOf(cube, 0);
    const QuakeFit fit = NearestQuakeProjection(sheared, cube[0], top);
    EXPECT_NEAR(fit.largestError, LargestCompilerError(sheared, fit.projection, cube[0], top), 1e-3);
    EXPECT_GT(fit.largestError, 1);
    EXPECT_LT(fit.largestError, 8); // half the 16 texels the shear moves over the square
}

} // namespace
