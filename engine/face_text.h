// Reading the parts of a face line for the faithful rule sets, which need more than the line
// templates give: each number's own text beside its value in double precision, the texture
// name, and whether the line holds every part it should.
#pragma once

#include <cstddef>
#include <string_view>

// A number of a face line: its text as the line holds it, and its exact value rounded to the
// nearest double.
struct FaceNumber {
    std::string_view text;
    double value;
    bool plain; // IsPlainNumber(text)
};

// A cursor over the content of a line: each read skips the white space before what it reads and
// returns false, leaving the cursor where it was, when that is not there.
struct FaceCursor {
    const char* at;
    const char* end;
};

bool ReadNumber(FaceCursor& cursor, FaceNumber& number);
// `count` numbers in a row; false, the cursor left where it was, when any is not there.
bool ReadNumbers(FaceCursor& cursor, FaceNumber* numbers, int count);
// A single character, such as "(", "[" or ")", standing on its own or directly before the
// next part ("(1" as well as "( 1").
bool ReadMark(FaceCursor& cursor, char mark);
// The longest run of bytes that are not white space.
bool ReadToken(FaceCursor& cursor, std::string_view& token);
// True when nothing but white space is left.
bool AtEnd(FaceCursor cursor);

// "( x y z ) ( x y z ) ( x y z )": the three points of a face, nine numbers in order.
bool ReadFacePoints(FaceCursor& cursor, FaceNumber points[9]);

// True for a number text that every map reader takes as it is: an optional "-", digits with at
// most one point among or after them, and an optional exponent with digits. Other texts the
// engine reads ("+5", ".5", "5.", "1e") are written again from their value.
bool IsPlainNumber(std::string_view text);
