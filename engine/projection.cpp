#include "projection.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The shortest decimal (fewest digits after the point) within `tolerance` of value, or value:
// the first count of digits, from 0 on, to which value rounds within tolerance.
double NiceValue(double value, double tolerance) {
    static constexpr double kPowers[17] = {1e0, 1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7, 1e8,
                                           1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};
    constexpr double kWhole = 9007199254740992.0; // 2^53: beyond it no whole number to round to
    if (!(std::fabs(value) < kWhole))
        return value;
    if (static_cast<double>(static_cast<long long>(value)) == value)
        return value + 0.0; // no negative zero
    const auto within = [&](int digits, double& nice) {
        nice = std::round(value * kPowers[digits]) / kPowers[digits];
        return std::fabs(nice - value) <= tolerance;
    };
    // Most values are far from every short decimal. Rounding to `enough` digits moves no value by
    // more than the tolerance; when rounding to one digit fewer clearly moves it further, with a
    // margin above every rounding error of the test, no fewer digits do either (a decimal with
    // fewer digits has that many too), and the value rounds to `enough` digits. `enough` comes
    // from the binary exponent of 0.5 / tolerance, 1233 / 4096 (about log10 2) of a digit for
    // each power of two.
    const double needed = 0.5 / tolerance;
    if (needed < kPowers[16]) {
        std::uint64_t bits;
        std::memcpy(&bits, &needed, sizeof bits);
        const int exponent = static_cast<int>(bits >> 52 & 0x7FF) - 1023;
        int enough = std::clamp(exponent * 1233 >> 12, 0, 16);
        while (enough < 16 && kPowers[enough] < needed)
            ++enough;
        if (enough > 0 && std::fabs(value * kPowers[enough]) < kWhole) {
            const double scaled = value * kPowers[enough - 1];
            const double margin = tolerance * kPowers[enough - 1] * 1.001 + std::fabs(scaled) * 4e-16;
            double nice;
            if (std::fabs(std::round(scaled) - scaled) > margin && within(enough, nice))
                return nice + 0.0;
        }
    }
    for (int digits = 0; digits <= 16; ++digits) {
        if (!(std::fabs(value * kPowers[digits]) < kWhole))
            break;
        double nice;
        if (within(digits, nice))
            return nice + 0.0;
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

// A table of directions around the circle, their cosines, then their sines: the samples that
// start the search for the best fit, and the starting points of cosines and sines.
constexpr int kSamples = 72;
constexpr double kSpacing = 2 * kPi / kSamples;

const double* SampleDirections() {
    static const std::array<double, 2 * kSamples> directions = [] {
        std::array<double, 2 * kSamples> table{};
        for (int k = 0; k < kSamples; ++k) {
            table[k] = std::cos(k * kSpacing);
            table[kSamples + k] = std::sin(k * kSpacing);
        }
        return table;
    }();
    return directions.data();
}

// cos and sin of phi (radians): the nearest direction of the table turned by the rest, at most
// half a step, whose cosine and sine their series give to the last bit by the eighth and ninth
// powers. Within a few units in the last place of std::cos and std::sin, at a fraction of the cost.
Vec2 CosSin(double phi) {
    if (!(std::fabs(phi) < 1e6)) // far from the table's turn, or not a number
        return {std::cos(phi), std::sin(phi)};
    const double* cosines = SampleDirections();
    const double* sines = cosines + kSamples;
    const double nearest = std::round(phi / kSpacing);
    const double d = phi - nearest * kSpacing, d2 = d * d;
    const int k = (static_cast<int>(nearest) % kSamples + kSamples) % kSamples;
    const double c = 1 - d2 / 2 * (1 - d2 / 12 * (1 - d2 / 30 * (1 - d2 / 56)));
    const double s = d * (1 - d2 / 6 * (1 - d2 / 20 * (1 - d2 / 42 * (1 - d2 / 72))));
    return {cosines[k] * c - sines[k] * s, sines[k] * c + cosines[k] * s};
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
    return CosSin(degrees * (kPi / 180));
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
    projection.shiftS = moved.shiftS;
    projection.shiftT = moved.shiftT;
    if (centre.x != 0 || centre.y != 0) {
        const TurnedAxes turned = TurnAxes(projection.rotation);
        const Vec2 ds = {moved.s.x - turned.s.x / projection.scaleS,
                         moved.s.y - turned.s.y / projection.scaleS};
        const Vec2 dt = {moved.t.x - turned.t.x / projection.scaleT,
                         moved.t.y - turned.t.y / projection.scaleT};
        projection.shiftS += Dot2(ds, centre);
        projection.shiftT += Dot2(dt, centre);
    }
    projection.shiftS = NiceNumber(projection.shiftS);
    projection.shiftT = NiceNumber(projection.shiftT);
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

// c0 + c1 cos(phi) + c2 sin(phi): each part of what a fit explains is one of these in phi = 2 r.
struct TrigPolynomial {
    double c0, c1, c2;
};

// A ratio N / D of two of them at phi (cs = cos, sin), with its first and second derivatives
// (for these polynomials P'' = c0 - P).
struct RatioAt {
    double value, slope, curve;
};

RatioAt Ratio(const TrigPolynomial& n, const TrigPolynomial& d, const Vec2& cs) {
    const double nv = n.c0 + n.c1 * cs.x + n.c2 * cs.y, dv = d.c0 + d.c1 * cs.x + d.c2 * cs.y;
    const double ns = n.c2 * cs.x - n.c1 * cs.y, ds = d.c2 * cs.x - d.c1 * cs.y;
    const double value = nv / dv;
    const double slope = (ns - value * ds) / dv;
    return {value, slope, ((n.c0 - nv) - value * (d.c0 - dv) - 2 * slope * ds) / dv};
}

// What the best gradients along S = (cos r, sin r) and T = (sin r, -cos r) take out of the
// squared error: (S C a')^2 / (S C S) + (T C b')^2 / (T C T), each of the four a polynomial in
// phi = 2 r.
struct Explained {
    TrigPolynomial sa, ss, tb, tt;
};

Explained ExplainedFor(const Spread& c, const MovedAxes& moved) {
    const Vec2 ca = {c.xx * moved.s.x + c.xy * moved.s.y, c.xy * moved.s.x + c.yy * moved.s.y};
    const Vec2 cb = {c.xx * moved.t.x + c.xy * moved.t.y, c.xy * moved.t.x + c.yy * moved.t.y};
    const double mean = (c.xx + c.yy) / 2, half = (c.xx - c.yy) / 2;
    return {{(ca.x * ca.x + ca.y * ca.y) / 2, (ca.x * ca.x - ca.y * ca.y) / 2, ca.x * ca.y},
            {mean, half, c.xy},
            {(cb.x * cb.x + cb.y * cb.y) / 2, (cb.y * cb.y - cb.x * cb.x) / 2, -cb.x * cb.y},
            {mean, -half, -c.xy}};
}

RatioAt ExplainedAt(const Explained& e, const Vec2& cs) {
    const RatioAt s = Ratio(e.sa, e.ss, cs), t = Ratio(e.tb, e.tt, cs);
    return {s.value + t.value, s.slope + t.slope, s.curve + t.curve};
}

// The top of `explained` near sample k: from the top of the parabola through the sample and its
// neighbours, Newton's method on the derivative, each step kept within a sample on either side and
// taken only when it gains. Its phi and value.
std::pair<double, double> TopNear(const Explained& e, const double* sampled, int k) {
    const double low = (k - 1) * kSpacing, high = (k + 1) * kSpacing;
    const double left = sampled[(k + kSamples - 1) % kSamples], middle = sampled[k];
    const double right = sampled[(k + 1) % kSamples];
    const double bend = left - 2 * middle + right;
    double phi = k * kSpacing;
    if (bend < 0)
        phi += std::clamp((left - right) / (2 * bend), -0.5, 0.5) * kSpacing;
    RatioAt value = ExplainedAt(e, CosSin(phi));
    double lastNewton = high - low;
    for (int i = 0; i < 20; ++i) {
        // Newton's step where the curve bends down, else a quarter sample uphill.
        const bool newton = value.curve < 0;
        double step = newton ? -value.slope / value.curve : (value.slope > 0 ? kSpacing : -kSpacing) / 4;
        step = std::clamp(phi + step, low, high) - phi;
        // Converged, or Newton's steps no longer shrink: the slope is down to rounding noise.
        if (std::fabs(step) <= 1e-10 || (newton && std::fabs(step) >= lastNewton))
            break;
        RatioAt next = ExplainedAt(e, CosSin(phi + step));
        // Far from the top a step may overshoot; near it values differ by rounding only.
        if (std::fabs(step) > 1e-6) {
            for (int halving = 0; next.value < value.value && halving < 4; ++halving) {
                step /= 2;
                next = ExplainedAt(e, CosSin(phi + step));
            }
            if (next.value < value.value)
                break;
        }
        if (newton)
            lastNewton = std::fabs(step);
        phi += step;
        value = next;
    }
    return {phi, value.value};
}

// The phi where `explained` is largest. It has at most three tops (its derivative is a
// trigonometric polynomial of degree 3 over positive denominators); each sample above its
// neighbours leads to the one near it, and the best of those is taken.
double LargestExplained(const Explained& e) {
    // An even spread (no corners, or corners as spread one way as any other) leaves both
    // denominators constant: what is explained is then one polynomial, largest where its
    // direction points.
    if (e.ss.c1 == 0 && e.ss.c2 == 0)
        return std::atan2(e.sa.c2 + e.tb.c2, e.sa.c1 + e.tb.c1);
    const double* cosines = SampleDirections();
    const double* sines = cosines + kSamples;
    const auto at = [](const TrigPolynomial& p, double c, double s) { return p.c0 + p.c1 * c + p.c2 * s; };
    double sampled[kSamples];
    for (int k = 0; k < kSamples; ++k) {
        const double c = cosines[k], s = sines[k];
        const double ss = at(e.ss, c, s), tt = at(e.tt, c, s);
        sampled[k] = (at(e.sa, c, s) * tt + at(e.tb, c, s) * ss) / (ss * tt);
    }
    std::pair<double, double> best = {0, -1};
    for (int k = 0; k < kSamples; ++k) {
        const double left = sampled[(k + kSamples - 1) % kSamples], right = sampled[(k + 1) % kSamples];
        if (sampled[k] >= left && sampled[k] > right) {
            const std::pair<double, double> top = TopNear(e, sampled, k);
            if (top.second > best.second)
                best = top;
        }
    }
    if (best.second < 0) // every sample alike
        return 0;
    return best.first;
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
    // QuakeTexCoord at each corner, its axes found once.
    const BaseAxes base = TextureBaseAxes(plane.stored.normal);
    const TurnedAxes turned = TurnAxes(projection.rotation);
    const double scaleS = ScaleOrOne(projection.scaleS), scaleT = ScaleOrOne(projection.scaleT);
    double largest = 0;
    for (const Vec3& corner : corners) {
        const TexCoord valve = ValveTexCoord(texture, corner);
        const Vec2 q = InBasePlane(corner, base);
        const double ds = Dot2(turned.s, q) / scaleS + projection.shiftS - valve.s;
        const double dt = Dot2(turned.t, q) / scaleT + projection.shiftT - valve.t;
        largest = std::max(largest, std::sqrt(ds * ds + dt * dt));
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

    // For the angle r = phi / 2 that explains the most, the best gradients along S = (cos r, sin r)
    // and T are C-weighted projections of the moved axes.
    const double phi = LargestExplained(ExplainedFor(spread, moved));
    const double angle = phi / 2;
    const Vec2 u = CosSin(angle);
    const Vec2 w = {u.y, -u.x};
    const double alongS = Quadratic(spread, u, moved.s) / Quadratic(spread, u, u);
    const double alongT = Quadratic(spread, w, moved.t) / Quadratic(spread, w, w);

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
