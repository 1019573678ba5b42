#include "projection.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

double Dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec3 Minus(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 Plus(const Vec3& a, const Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

Vec3 Times(const Vec3& a, double f) {
    return {a.x * f, a.y * f, a.z * f};
}

double Component(const Vec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

double& Component(Vec3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

struct Vec2 {
    double x, y;
};

double Dot2(const Vec2& a, const Vec2& b) {
    return a.x * b.x + a.y * b.y;
}

// The two components of a vector that lie in the plane of the base axes.
Vec2 InBasePlane(const Vec3& v, const BaseAxes& base) {
    return {Component(v, base.a), Component(v, base.b)};
}

constexpr double kPi = 3.14159265358979323846;

double ScaleOrOne(double scale) {
    return scale == 0 ? 1 : scale;
}

// Below this relative change a value is rounded to a shorter decimal: it takes away the last
// digits that double arithmetic spoils (89.99999999999999), some 60000 times below the resolution
// of a single (2^-24 relative).
constexpr double kNiceTolerance = 1e-12;

// The shortest decimal (fewest digits after the point) within `tolerance` of value, or value.
double NiceValue(double value, double tolerance) {
    double power = 1;
    for (int digits = 0; digits <= 16; ++digits, power *= 10) {
        const double scaled = value * power;
        if (!(std::fabs(scaled) < 9007199254740992.0)) // 2^53: no whole number to round to
            break;
        const double nice = std::round(scaled) / power;
        if (std::fabs(nice - value) <= tolerance)
            return nice + 0.0; // no negative zero
    }
    return value;
}

// For an angle, a shift or an axis component, a change below kNiceTolerance of 1 is as good as none.
double NiceNumber(double value) {
    return NiceValue(value, kNiceTolerance * std::max(std::fabs(value), 1.0));
}

double NiceScale(double scale) {
    return NiceValue(scale, kNiceTolerance * std::fabs(scale));
}

// Cosine and sine of an angle in degrees, exact at 0, 90, 180 and 270 as q3map2 makes them.
Vec2 CosSinDegrees(double degrees) {
    if (degrees == 0)
        return {1, 0};
    if (degrees == 90)
        return {0, 1};
    if (degrees == 180)
        return {-1, 0};
    if (degrees == 270)
        return {0, -1};
    const double radians = degrees * (kPi / 180);
    return {std::cos(radians), std::sin(radians)};
}

// q3map2's SnapNormal on a normal in singles: components below 0.00025 in pairs, then single
// components below 0.00005, become 0, and the normal is normalised again in double. True when
// it changed the normal.
bool SnapNormal(float (&normal)[3]) {
    bool adjusted = false;
    const auto small = [&](int i) { return std::fabs(normal[i]) < 0.00025f; };
    const int pairs[3][2] = {{0, 1}, {0, 2}, {2, 1}};
    for (const auto& pair : pairs) {
        if ((normal[pair[0]] != 0 || normal[pair[1]] != 0) && small(pair[0]) && small(pair[1])) {
            normal[pair[0]] = normal[pair[1]] = 0;
            adjusted = true;
            break;
        }
    }
    for (float& component : normal) {
        if (component != 0 && -0.00005 < component && component < 0.00005) {
            component = 0;
            adjusted = true;
        }
    }
    if (adjusted) {
        const double x = normal[0], y = normal[1], z = normal[2];
        const double length = std::sqrt(x * x + y * y + z * z);
        normal[0] = static_cast<float>(x / length);
        normal[1] = static_cast<float>(y / length);
        normal[2] = static_cast<float>(z / length);
    }
    return adjusted;
}

// q3map2's FindFloatPlane before it looks for an equal plane: the plane in singles, snapped.
Plane StoredPlane(const Plane& exact, const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    float normal[3] = {static_cast<float>(exact.normal.x), static_cast<float>(exact.normal.y),
                       static_cast<float>(exact.normal.z)};
    float dist = static_cast<float>(exact.dist);
    if (SnapNormal(normal)) {
        // The points' centre stays on the plane, summed and divided as q3map2 does.
        const Vec3 centre = {(((0.0 + p0.x) + p1.x) + p2.x) / 3, (((0.0 + p0.y) + p1.y) + p2.y) / 3,
                             (((0.0 + p0.z) + p1.z) + p2.z) / 3};
        dist = static_cast<float>(double{normal[0]} * centre.x + double{normal[1]} * centre.y +
                                  double{normal[2]} * centre.z);
    }
    const int zeros = (normal[0] == 0) + (normal[1] == 0) + (normal[2] == 0);
    if (zeros > 1) {
        const float whole = std::rint(dist);
        const float off = dist - whole;
        if (-0.005 < off && off < 0.005)
            dist = whole;
    }
    return {{normal[0], normal[1], normal[2]}, dist};
}

// Floor, ceiling, west, east, south, north: q3map2's baseaxis table.
const BaseAxes kBaseAxes[6] = {
    {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}, 0, 1}, {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}, 0, 1},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1, 2}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 1, 2},
    {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 0, 2}, {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, 0, 2},
};

// The Quake axes for a rotation, in the plane of the base axes: S = (cos, sin), T = (sin, -cos).
struct TurnedAxes {
    Vec2 s, t;
};

TurnedAxes TurnAxes(double degrees) {
    const Vec2 cs = CosSinDegrees(degrees);
    return {{cs.x, cs.y}, {cs.y, -cs.x}};
}

// A Valve face's two texture gradients (axis / scale) moved along the plane's normal into the plane
// of the base axes, and the constant that the move takes out of each coordinate on the plane:
// a . p = a' . p + d dot(a, e) / dot(n, e) for every point p of the plane.
struct MovedAxes {
    Vec2 s, t;
    double shiftS, shiftT;
    bool zeroS, zeroT; // a moved gradient that is nothing: the coordinate is constant on the face
};

MovedAxes MoveAxes(const ValveTexture& texture, const FacePlane& plane, const BaseAxes& base) {
    const Vec3& n = plane.exact.normal;
    const double along = Dot(n, base.normal);
    const auto move = [&](const Vec3& axis, double scale, double offset, Vec2& moved, double& shift,
                          bool& zero) {
        const Vec3 gradient = Times(axis, 1 / ScaleOrOne(scale));
        const double k = Dot(gradient, base.normal) / along;
        moved = InBasePlane(Minus(gradient, Times(n, k)), base);
        shift = offset + k * plane.exact.dist;
        const double length = std::sqrt(Dot(gradient, gradient));
        zero = !(std::sqrt(Dot2(moved, moved)) > 1e-9 * length);
    };
    MovedAxes moved{};
    move(texture.uAxis, texture.uScale, texture.uOffset, moved.s, moved.shiftS, moved.zeroS);
    move(texture.vAxis, texture.vScale, texture.vOffset, moved.t, moved.shiftT, moved.zeroT);
    return moved;
}

// The canonical projection for an angle and scales that match the moved axes, with the shifts that
// make the two mappings agree at `centre` (a point of the base plane's coordinates).
QuakeProjection ProjectionFor(const MovedAxes& moved, double degrees, double scaleS, double scaleT,
                              const Vec2& centre) {
    QuakeProjection projection = CanonicalQuakeProjection({0, 0, degrees, scaleS, scaleT});
    const TurnedAxes turned = TurnAxes(projection.rotation);
    const Vec2 ds = {moved.s.x - turned.s.x / projection.scaleS, moved.s.y - turned.s.y / projection.scaleS};
    const Vec2 dt = {moved.t.x - turned.t.x / projection.scaleT, moved.t.y - turned.t.y / projection.scaleT};
    projection.shiftS = NiceNumber(moved.shiftS + Dot2(ds, centre));
    projection.shiftT = NiceNumber(moved.shiftT + Dot2(dt, centre));
    return projection;
}

double Degrees(double radians) {
    return radians * (180 / kPi);
}

// The largest Quake scale the fit writes, for a coordinate that is constant on the face.
constexpr double kMaxQuakeScale = 1e6;

double ScaleFromGradient(double gradient) {
    if (std::fabs(gradient) < 1 / kMaxQuakeScale)
        return gradient < 0 ? -kMaxQuakeScale : kMaxQuakeScale;
    return 1 / gradient;
}

// A symmetric 2 x 2 matrix: the spread of the corners in the base plane.
struct Spread {
    double xx, xy, yy;
};

double Quadratic(const Spread& m, const Vec2& a, const Vec2& b) {
    return a.x * (m.xx * b.x + m.xy * b.y) + a.y * (m.xy * b.x + m.yy * b.y);
}

// Each clipped polygon point is kept when it lies no further than this in front of a plane.
constexpr double kOnPlane = 1e-6;

// Keeps the part of the polygon behind the plane (or on it), writing it to `kept`.
void ClipBehind(const std::vector<Vec3>& polygon, const Plane& plane, std::vector<Vec3>& kept) {
    kept.clear();
    bool front = false, back = false;
    for (const Vec3& p : polygon) {
        const double d = Dot(plane.normal, p) - plane.dist;
        front = front || d > kOnPlane;
        back = back || d < -kOnPlane;
    }
    if (!front) { // wholly behind, or in the plane (a duplicate or opposite plane)
        kept = polygon;
        return;
    }
    if (!back)
        return;
    const std::size_t count = polygon.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Vec3& p = polygon[i];
        const Vec3& q = polygon[(i + 1) % count];
        const double dp = Dot(plane.normal, p) - plane.dist;
        const double dq = Dot(plane.normal, q) - plane.dist;
        if (dp <= kOnPlane)
            kept.push_back(p);
        if ((dp > kOnPlane && dq < -kOnPlane) || (dp < -kOnPlane && dq > kOnPlane)) {
            Vec3 cut = Plus(p, Times(Minus(q, p), dp / (dp - dq)));
            // An axial plane's coordinate is its distance, exactly.
            for (int axis = 0; axis < 3; ++axis) {
                if (Component(plane.normal, axis) == 1)
                    Component(cut, axis) = plane.dist;
                else if (Component(plane.normal, axis) == -1)
                    Component(cut, axis) = -plane.dist;
            }
            kept.push_back(cut);
        }
    }
}

// Half the side of the square a face's polygon is cut from: four times the largest map coordinate.
constexpr double kHugeWinding = 262144;

void BaseWinding(const Plane& plane, std::vector<Vec3>& polygon) {
    const Vec3& n = plane.normal;
    Vec3 right =
        std::fabs(n.z) > std::max(std::fabs(n.x), std::fabs(n.y)) ? Vec3{0, -n.z, n.y} : Vec3{-n.y, n.x, 0};
    right = Times(right, kHugeWinding / std::sqrt(Dot(right, right)));
    const Vec3 up = Cross(n, right);
    const Vec3 origin = Times(n, plane.dist);
    polygon.clear();
    polygon.push_back(Plus(origin, Minus(up, right)));
    polygon.push_back(Plus(origin, Plus(up, right)));
    polygon.push_back(Minus(origin, Minus(up, right)));
    polygon.push_back(Minus(origin, Plus(up, right)));
}

} // namespace

std::optional<FacePlane> FacePlaneFromPoints(const Vec3& p0, const Vec3& p1, const Vec3& p2) {
    const Vec3 cross = Cross(Minus(p2, p0), Minus(p1, p0));
    const double length = std::sqrt(Dot(cross, cross));
    if (!(length > 0) || !std::isfinite(length))
        return std::nullopt;
    const Vec3 normal = {cross.x / length, cross.y / length, cross.z / length};
    const Plane exact = {normal, Dot(p0, normal)};
    if (!std::isfinite(exact.dist))
        return std::nullopt;
    return FacePlane{exact, StoredPlane(exact, p0, p1, p2)};
}

BaseAxes TextureBaseAxes(const Vec3& normal) {
    const float n[3] = {static_cast<float>(normal.x), static_cast<float>(normal.y),
                        static_cast<float>(normal.z)};
    float best = 0;
    int bestAxes = 0;
    for (int i = 0; i < 6; ++i) {
        const Vec3& e = kBaseAxes[i].normal;
        const float dot =
            n[0] * static_cast<float>(e.x) + n[1] * static_cast<float>(e.y) + n[2] * static_cast<float>(e.z);
        if (dot > best + 0.0001f) {
            best = dot;
            bestAxes = i;
        }
    }
    return kBaseAxes[bestAxes];
}

TexCoord ValveTexCoord(const ValveTexture& texture, const Vec3& point) {
    return {Dot(texture.uAxis, point) / ScaleOrOne(texture.uScale) + texture.uOffset,
            Dot(texture.vAxis, point) / ScaleOrOne(texture.vScale) + texture.vOffset};
}

TexCoord QuakeTexCoord(const QuakeProjection& projection, const FacePlane& plane, const Vec3& point) {
    const BaseAxes base = TextureBaseAxes(plane.stored.normal);
    const TurnedAxes turned = TurnAxes(projection.rotation);
    const Vec2 q = InBasePlane(point, base);
    return {Dot2(turned.s, q) / ScaleOrOne(projection.scaleS) + projection.shiftS,
            Dot2(turned.t, q) / ScaleOrOne(projection.scaleT) + projection.shiftT};
}

std::optional<QuakeProjection> ExactQuakeProjection(const ValveTexture& texture, const FacePlane& plane) {
    const BaseAxes base = TextureBaseAxes(plane.stored.normal);
    const MovedAxes moved = MoveAxes(texture, plane, base);
    if (moved.zeroS || moved.zeroT)
        return std::nullopt;
    const double lengthS = std::sqrt(Dot2(moved.s, moved.s));
    const double lengthT = std::sqrt(Dot2(moved.t, moved.t));
    if (std::fabs(Dot2(moved.s, moved.t)) > 1e-6 * lengthS * lengthT)
        return std::nullopt;
    // S lies along the moved s axis; T is the moved t axis up to the skew that was let pass.
    const Vec2 u = {moved.s.x / lengthS, moved.s.y / lengthS};
    const Vec2 w = {u.y, -u.x};
    return ProjectionFor(moved, Degrees(std::atan2(u.y, u.x)), 1 / lengthS, 1 / Dot2(moved.t, w), {0, 0});
}

double LargestTextureError(const ValveTexture& texture, const QuakeProjection& projection,
                           const FacePlane& plane, const std::vector<Vec3>& corners) {
    double largest = 0;
    for (const Vec3& corner : corners) {
        const TexCoord valve = ValveTexCoord(texture, corner);
        const TexCoord quake = QuakeTexCoord(projection, plane, corner);
        largest = std::max(largest, std::hypot(quake.s - valve.s, quake.t - valve.t));
    }
    return largest;
}

QuakeFit NearestQuakeProjection(const ValveTexture& texture, const FacePlane& plane,
                                const std::vector<Vec3>& corners) {
    const BaseAxes base = TextureBaseAxes(plane.stored.normal);
    const MovedAxes moved = MoveAxes(texture, plane, base);

    // On the plane both mappings are affine in the corners' base-plane coordinates q: the Valve one
    // is (a' . q + shift), the Quake one (S . q + shiftS) with S = (cos r, sin r) / scaleS. With the
    // shifts making them agree at the corners' centre, the squared error summed over the corners is
    // (a' - S)^T C (a' - S) + (b' - T)^T C (b' - T), C the corners' spread about their centre. A
    // trace of identity (a tiny fraction of C) keeps every direction weighed, even with no corners.
    Vec2 centre = {0, 0};
    for (const Vec3& corner : corners) {
        const Vec2 q = InBasePlane(corner, base);
        centre = {centre.x + q.x, centre.y + q.y};
    }
    if (!corners.empty())
        centre = {centre.x / corners.size(), centre.y / corners.size()};
    Spread spread = {0, 0, 0};
    for (const Vec3& corner : corners) {
        const Vec2 q = InBasePlane(corner, base);
        const Vec2 d = {q.x - centre.x, q.y - centre.y};
        spread = {spread.xx + d.x * d.x, spread.xy + d.x * d.y, spread.yy + d.y * d.y};
    }
    const double ridge = 1e-9 * (spread.xx + spread.yy) + 1e-12;
    spread.xx += ridge;
    spread.yy += ridge;

    // For an angle r the best gradients along S and T are C-weighted projections; what they take
    // out of the error is `explained`, to be made largest over r (which repeats every 180 degrees).
    const auto gradients = [&](double radians, double& alongS, double& alongT) {
        const Vec2 u = {std::cos(radians), std::sin(radians)};
        const Vec2 w = {u.y, -u.x};
        const double su = Quadratic(spread, u, moved.s), uu = Quadratic(spread, u, u);
        const double tw = Quadratic(spread, w, moved.t), ww = Quadratic(spread, w, w);
        alongS = su / uu;
        alongT = tw / ww;
        return su * su / uu + tw * tw / ww;
    };
    const auto explained = [&](double radians) {
        double alongS, alongT;
        return gradients(radians, alongS, alongT);
    };
    constexpr int kSteps = 72;
    const double step = kPi / kSteps;
    double bestAngle = 0, bestValue = explained(0);
    for (int i = 1; i < kSteps; ++i) {
        const double value = explained(i * step);
        if (value > bestValue) {
            bestValue = value;
            bestAngle = i * step;
        }
    }
    // Golden-section search within a step on either side of the best sample.
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double low = bestAngle - step, high = bestAngle + step;
    double left = high - ratio * (high - low), right = low + ratio * (high - low);
    double leftValue = explained(left), rightValue = explained(right);
    while (high - low > 1e-12) {
        if (leftValue < rightValue) {
            low = left;
            left = right;
            leftValue = rightValue;
            right = low + ratio * (high - low);
            rightValue = explained(right);
        } else {
            high = right;
            right = left;
            rightValue = leftValue;
            left = high - ratio * (high - low);
            leftValue = explained(left);
        }
    }
    const double angle = (low + high) / 2;
    double alongS, alongT;
    gradients(angle, alongS, alongT);

    QuakeFit fit;
    fit.projection =
        ProjectionFor(moved, Degrees(angle), ScaleFromGradient(alongS), ScaleFromGradient(alongT), centre);
    fit.largestError = LargestTextureError(texture, fit.projection, plane, corners);
    return fit;
}

ValveTexture ValveTextureFromQuake(const QuakeProjection& projection, const FacePlane& plane) {
    const QuakeProjection canonical = CanonicalQuakeProjection(projection);
    const BaseAxes base = TextureBaseAxes(plane.stored.normal);
    const TurnedAxes turned = TurnAxes(canonical.rotation);
    ValveTexture texture{};
    Component(texture.uAxis, base.a) = NiceNumber(turned.s.x);
    Component(texture.uAxis, base.b) = NiceNumber(turned.s.y);
    Component(texture.vAxis, base.a) = NiceNumber(turned.t.x);
    Component(texture.vAxis, base.b) = NiceNumber(turned.t.y);
    texture.uOffset = canonical.shiftS;
    texture.vOffset = canonical.shiftT;
    texture.rotation = canonical.rotation;
    texture.uScale = canonical.scaleS;
    texture.vScale = canonical.scaleT;
    return texture;
}

QuakeProjection CanonicalQuakeProjection(const QuakeProjection& projection) {
    double rotation = NormalizeDegrees(NiceNumber(NormalizeDegrees(projection.rotation)));
    double scaleS = ScaleOrOne(projection.scaleS), scaleT = ScaleOrOne(projection.scaleT);
    const bool bothNegative = scaleS < 0 && scaleT < 0;
    const bool mirrored = (scaleS < 0) != (scaleT < 0);
    if (bothNegative || (mirrored && rotation > 90 && rotation <= 270)) {
        rotation = NormalizeDegrees(NiceNumber(NormalizeDegrees(rotation + 180)));
        scaleS = -scaleS;
        scaleT = -scaleT;
    }
    return {NiceNumber(projection.shiftS), NiceNumber(projection.shiftT), rotation, NiceScale(scaleS),
            NiceScale(scaleT)};
}

double NormalizeDegrees(double degrees) {
    double turned = std::fmod(degrees, 360.0);
    if (turned < 0)
        turned += 360;
    // A tiny negative angle plus 360 rounds to 360; -0 is written as 0.
    return turned >= 360 ? 0.0 : turned + 0.0;
}

void FacePolygon(const std::vector<FacePlane>& brush, std::size_t face, std::vector<Vec3>& corners,
                 std::vector<Vec3>& scratch) {
    corners.clear();
    if (face >= brush.size())
        return;
    BaseWinding(brush[face].exact, corners);
    for (std::size_t i = 0; i < brush.size() && !corners.empty(); ++i) {
        if (i == face)
            continue;
        ClipBehind(corners, brush[i].exact, scratch);
        std::swap(corners, scratch);
    }
    // Cuts through a corner leave the same point twice.
    const auto same = [](const Vec3& a, const Vec3& b) {
        const Vec3 d = Minus(a, b);
        return Dot(d, d) <= kOnPlane * kOnPlane;
    };
    std::size_t kept = corners.empty() ? 0 : 1;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        if (!same(corners[i], corners[kept - 1]))
            corners[kept++] = corners[i];
    }
    corners.resize(kept);
    while (corners.size() > 1 && same(corners.front(), corners.back()))
        corners.pop_back();
    Vec3 twiceArea = {0, 0, 0};
    for (std::size_t i = 1; i + 1 < corners.size(); ++i)
        twiceArea = Plus(twiceArea, Cross(Minus(corners[i], corners[0]), Minus(corners[i + 1], corners[0])));
    if (corners.size() < 3 || std::sqrt(Dot(twiceArea, twiceArea)) <= 2e-6)
        corners.clear();
}

TexCoord BrushPrimitiveTexCoord(const double matrix[2][3], double width, double height,
                                const FacePlane& plane, const Vec3& point) {
    const Vec3& n = plane.stored.normal;
    // q3map2 takes a normal within 1e-6 of up or down, in each component, as that.
    constexpr double kEpsilon = 1e-6;
    const bool vertical = std::fabs(n.x) < kEpsilon && std::fabs(n.y) < kEpsilon;
    Vec3 s{0, 1, 0}, t{1, 0, 0};
    if (vertical && std::fabs(n.z + 1) < kEpsilon) {
        t = {-1, 0, 0};
    } else if (!(vertical && std::fabs(n.z - 1) < kEpsilon)) {
        const Vec3 side = Cross(n, {0, 0, 1});
        s = Times(side, 1 / std::sqrt(Dot(side, side)));
        const Vec3 down = Cross(n, s);
        t = Times(down, 1 / std::sqrt(Dot(down, down)));
        s = Times(s, -1);
    }
    const double x = Dot(point, s), y = Dot(point, t);
    return {width * (matrix[0][0] * x + matrix[0][1] * y + matrix[0][2]),
            height * (matrix[1][0] * x + matrix[1][1] * y + matrix[1][2])};
}
