// Half-Life texture names for Quake 3 shaders. A Half-Life texture is found by its name alone, in
// a WAD, where a name holds at most 15 characters and is matched ignoring case; the compiler also
// gives names meaning by their first letters (sky, clip, null, hint, "!" for water, ...). So each
// shader gets a name of its own that the compiler takes for an ordinary texture, unless the
// shader is a tool, a sky or a volume, which get the Half-Life tool texture of their role.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

// What a face's texture is to the Half-Life compiler. The order is the one in which a brush's
// faces decide what the brush is (see q3_blocks.h): an ordinary face before a liquid, a sky, and
// the tools. Null faces (NULL: solid, not drawn) decide nothing; a Volume face is a Quake 3 volume
// or nodraw shader that Half-Life has no use for, written as NULL when its brush is kept.
enum class TextureRole : unsigned char {
    Ordinary,
    Liquid,
    Sky,
    Origin,
    Trigger,
    Clip,
    Hint,
    Skip,
    Null,
    Volume
};

// The names given so far, and the shaders they were given to. Both tables grow with the map's
// distinct textures only.
struct HalfLifeNames {
    struct Name {
        std::string text;
        bool written = false; // a face with this name has been written (or will be: detail brushes)
    };
    struct Shader {
        Name* name;
        TextureRole role;
        bool translucent; // a Quake 3 tool that makes its brush detail (IsQuake3TranslucentTool)
    };
    std::unordered_map<std::string, Name> names;     // by the name in upper case
    std::unordered_map<std::string, Shader> shaders; // by the shader in lower case
    std::string key;                                 // working space for a lookup
    // The shaders looked up lately, as the map wrote them: a map's faces keep to a few shaders
    // at a time.
    struct Recent {
        std::string shader;
        Shader* found = nullptr;
    };
    static constexpr std::size_t kRecent = 8;
    Recent recent[kRecent];
    std::size_t nextRecent = 0;
    Name* null = nullptr; // NULL, once given
};

struct ShaderLookup {
    HalfLifeNames::Shader* shader;
    bool added;   // first seen now
    bool renamed; // its name is not the last part of its path (cut, made distinct, or a letter put before it)
};

// The Half-Life texture of a Quake 3 shader, given on first sight and the same ever after:
// - the Quake 3 tool shaders become the Half-Life tool textures of their role (tool_textures.h);
//   volume and nodraw shaders are Volume, written NULL;
// - a shader with "sky" or "skies" in its path is SKY, one with "fog" in its path a Volume (the
//   map holds no shader scripts, so nothing else tells them);
// - any other shader is named by the last part of its path, kept as it is when it starts with "!"
//   (water), "{" (see-through), "+" or "-" (animated, tiled): names a Half-Life map gave it; a
//   name the compiler would read as a tool or a special texture gets an "x" before it, a name of
//   16 characters or more is cut to 15, and a name already given (ignoring case) to another shader
//   ends in "_2", "_3", ... instead.
ShaderLookup LookUpShader(HalfLifeNames& names, std::string_view shader);

// True when a Half-Life compiler or engine reads a meaning into the name: a tool or content
// prefix (sky, clip, null, hint, skip, origin, bevel, content..., water, laser, ...), a special
// first character ("!", "*", "@", "{", "+", "-", "%"), "!lava" or "!slime" after the first
// character, "_rad" after the first character, or the ending "_hidden". Ignores case.
bool HasHalfLifeMeaning(std::string_view name);

// The Half-Life texture NULL: solid, not drawn. Faces whose tool role a brush cannot keep get it.
HalfLifeNames::Name& NullTexture(HalfLifeNames& names);

// True when the two texts are equal ignoring the case of ASCII letters, as both games compare
// texture names and keys.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// Marks the name as written and returns true the first time.
bool MarkWritten(HalfLifeNames::Name& name);
