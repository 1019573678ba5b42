#include "face_text.h"

#include "maplines.h"
#include "numbers.h"

#include <cfloat>
#include <charconv>
#include <cstdint>
#include <system_error>

namespace {

void SkipSpaces(FaceCursor& cursor) {
    while (cursor.at < cursor.end && IsMapSpace(*cursor.at))
        ++cursor.at;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsDigitAt(const char* p, const char* end) {
    return p < end && static_cast<unsigned char>(*p - '0') < 10;
}

// Most map numbers are short: a "-", at most 15 digits with a point among or after them, and
// maybe an exponent of one or two digits. Such a text's value is its digits, a double held
// exactly, multiplied or divided by a power of ten up to 1e22, also held exactly, and that one
// operation rounds it to the nearest double: what the standard reader gives, without its general
// path. Returns the bytes taken, or 0 for any other text (then the general path reads it).
std::size_t ReadShortNumber(const char* at, const char* end, double& value, bool& plain) {
    static constexpr double kPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                           1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                           1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    // Where operations are carried out in a wider format, a result would be rounded twice.
    if (FLT_EVAL_METHOD != 0)
        return 0;
    const char* p = at;
    const bool negative = p < end && *p == '-';
    if (negative)
        ++p;
    const char* const first = p;
    std::uint64_t digits = 0;
    while (IsDigitAt(p, end))
        digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
    int count = static_cast<int>(p - first), exponent = 0;
    plain = count > 0;
    if (p < end && *p == '.') {
        const char* const point = ++p;
        while (IsDigitAt(p, end))
            digits = digits * 10 + static_cast<unsigned>(*p++ - '0');
        exponent = -static_cast<int>(p - point);
        count -= exponent;
        plain = plain && exponent < 0;
    }
    if (count == 0 || count > 15)
        return 0;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        const bool down = q < end && *q == '-';
        if (q < end && (*q == '-' || *q == '+'))
            ++q;
        if (!IsDigitAt(q, end) || (IsDigitAt(q + 1, end) && IsDigitAt(q + 2, end)))
            return 0; // an exponent mark without digits, or of three digits or more
        int written = *q++ - '0';
        if (IsDigitAt(q, end))
            written = written * 10 + (*q++ - '0');
        exponent += down ? -written : written;
        p = q;
    }
    if (exponent < -22 || exponent > 22)
        return 0;
    value = exponent < 0 ? static_cast<double>(digits) / kPowers[-exponent]
                         : static_cast<double>(digits) * kPowers[exponent];
    if (negative)
        value = -value;
    return static_cast<std::size_t>(p - at);
}

} // namespace

bool ReadNumber(FaceCursor& cursor, FaceNumber& number) {
    FaceCursor at = cursor;
    SkipSpaces(at);
    if (const std::size_t length = ReadShortNumber(at.at, at.end, number.value, number.plain)) {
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
    number.plain = IsPlainNumber(number.text);
    cursor.at = last;
    return true;
}

bool ReadNumbers(FaceCursor& cursor, FaceNumber* numbers, int count) {
    FaceCursor at = cursor;
    for (int i = 0; i < count; ++i) {
        if (!ReadNumber(at, numbers[i]))
            return false;
    }
    cursor = at;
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
        if (!ReadMark(at, '(') || !ReadNumbers(at, points + 3 * point, 3) || !ReadMark(at, ')'))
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
