#include "face_text.h"

#include "maplines.h"
#include "numbers.h"

#include <charconv>
#include <system_error>

namespace {

void SkipSpaces(FaceCursor& cursor) {
    while (cursor.at < cursor.end && IsMapSpace(*cursor.at))
        ++cursor.at;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Most map numbers are a sign, a few digits and maybe a point. With at most 15 digits in all
// their value is the whole number of their digits divided by a power of ten: both are exact
// doubles, so the one division rounds the exact value as from_chars does. Returns the length of
// such a number text at `at`, or 0 for any other text.
std::size_t ReadShortDecimal(const char* at, const char* end, double& value) {
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = at;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    // More than 19 digits overflow `digits`, but such a text is not read here.
    unsigned long long digits = 0;
    const char* first = p;
    while (p < end && IsDigit(*p))
        digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    std::size_t count = static_cast<std::size_t>(p - first), decimals = 0;
    if (p < end && *p == '.') {
        const char* point = ++p;
        while (p < end && IsDigit(*p))
            digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        decimals = static_cast<std::size_t>(p - point);
        count += decimals;
    }
    if (count == 0 || count > 15 || (p < end && (*p == 'e' || *p == 'E')))
        return 0;
    value = static_cast<double>(digits);
    if (decimals > 0) // most map numbers are whole: no division for them
        value /= kPowersOfTen[decimals];
    if (negative)
        value = -value;
    return static_cast<std::size_t>(p - at);
}

} // namespace

bool ReadNumber(FaceCursor& cursor, FaceNumber& number) {
    FaceCursor at = cursor;
    SkipSpaces(at);
    if (const std::size_t length = ReadShortDecimal(at.at, at.end, number.value)) {
        number.text = std::string_view(at.at, length);
        cursor.at = at.at + length;
        return true;
    }
    const std::size_t length = ScanFloatText(at.at, at.end, nullptr);
    if (length == 0)
        return false;
    // The engine's number texts are a little wider than the standard reader's: a leading "+",
    // and an exponent mark with no digits after it, which counts as no exponent.
    const char* first = at.at;
    const char* last = at.at + length;
    if (*first == '+')
        ++first;
    double value = 0;
    if (std::from_chars(first, last, value, std::chars_format::general).ec != std::errc()) {
        // Beyond the range of a double: read as the engine reads every number, which gives the
        // largest single for an overflow and zero for an underflow, each with its sign.
        float single = 0;
        ScanFloatText(at.at, at.end, &single);
        value = single;
    }
    number.text = std::string_view(at.at, length);
    number.value = value;
    cursor.at = last;
    return true;
}

bool ReadMark(FaceCursor& cursor, char mark) {
    FaceCursor at = cursor;
    SkipSpaces(at);
    if (at.at == at.end || *at.at != mark)
        return false;
    cursor.at = at.at + 1;
    return true;
}

bool ReadToken(FaceCursor& cursor, std::string_view& token) {
    FaceCursor at = cursor;
    SkipSpaces(at);
    const char* start = at.at;
    while (at.at < at.end && !IsMapSpace(*at.at))
        ++at.at;
    if (at.at == start)
        return false;
    token = std::string_view(start, at.at - start);
    cursor.at = at.at;
    return true;
}

bool AtEnd(FaceCursor cursor) {
    SkipSpaces(cursor);
    return cursor.at == cursor.end;
}

bool ReadFacePoints(FaceCursor& cursor, FaceNumber points[9]) {
    FaceCursor at = cursor;
    for (int point = 0; point < 3; ++point) {
        if (!ReadMark(at, '('))
            return false;
        for (int axis = 0; axis < 3; ++axis) {
            if (!ReadNumber(at, points[3 * point + axis]))
                return false;
        }
        if (!ReadMark(at, ')'))
            return false;
    }
    cursor = at;
    return true;
}

bool IsPlainNumber(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const std::size_t digitsStart = i;
    while (i < text.size() && IsDigit(text[i]))
        ++i;
    if (i == digitsStart)
        return false;
    if (i < text.size() && text[i] == '.') {
        const std::size_t decimalsStart = ++i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (i == decimalsStart)
            return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+'))
            ++i;
        const std::size_t exponentStart = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        if (i == exponentStart)
            return false;
    }
    return i == text.size();
}
