/*
 * Turns Quake 3 shader paths into Half-Life texture names and records each decision in a
 * HalfLifeNames table. LookUpShader first tries a small ring of recently seen exact texts, then a
 * map keyed by the lowercase shader. Only a shader not yet seen is classified: tool textures,
 * volume shaders, and sky and fog names map to fixed tool names. Any other shader gets the last
 * part of its path, cut to at most 15 characters, made unique, and stripped of any meaning the
 * compiler reads from the name. Texture names live in a second map keyed by their uppercase form,
 * so names that differ only in case are one entry; NullTexture and MarkWritten work on those
 * entries.
 */
#include "hl_texture_names.h"

#include "tool_textures.h"

#include <cstddef>
#include <cstring>

namespace {

// Half-Life texture names hold 15 characters: the compiler stops on a longer one.
constexpr std::size_t kMaxNameLength = 15;

// Case is changed for ASCII letters only and does not depend on the locale, so keys come out the
// same on every system.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool StartsIgnoringCase(std::string_view text, std::string_view start) {
    if (text.size() < start.size())
        return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (Lower(text[i]) != Lower(start[i]))
            return false;
    }
    return true;
}

// Tries every start position in turn; an empty part matches at position 0.
bool ContainsIgnoringCase(std::string_view text, std::string_view part) {
    for (std::size_t at = 0; at + part.size() <= text.size(); ++at) {
        if (StartsIgnoringCase(text.substr(at), part))
            return true;
    }
    return false;
}

// Reuses the storage of out; gives the uppercase form that keys the names map.
void SetUpper(std::string& out, std::string_view text) {
    out.assign(text.data(), text.size());
    for (char& c : out)
        c = Upper(c);
}

// A meaning the compiler or engine reads from how the name starts: a tool or content prefix, a
// special first character, or a liquid or "_rad" mark after the first character.
bool HasMeaningByStart(std::string_view name) {
    static const char* const kPrefixes[] = {
        "sky",  "env_sky", "content", "origin", "boundingbox", "solidhint",   "bevel", "splitface", "hint",
        "skip", "null",    "noclip",  "clip",   "aaatrigger",  "translucent", "water", "laser",     "scroll",
        "!",    "*",       "@",       "{",      "+",           "-",           "%",
    };
    for (const char* prefix : kPrefixes) {
        if (StartsIgnoringCase(name, prefix))
            return true;
    }
    if (name.size() < 2)
        return false;
    // Checks from the second character on, so a name such as "a_rad" has a meaning even though no
    // prefix above matches it.
    const std::string_view rest = name.substr(1);
    return StartsIgnoringCase(rest, "!lava") || StartsIgnoringCase(rest, "!slime") ||
           StartsIgnoringCase(rest, "_rad");
}

// Faces of a texture named "..._hidden" are left out of the compiled map.
bool HasMeaningByEnd(std::string_view name) {
    // Compared without case, so "WALL_HIDDEN" counts as well.
    constexpr std::string_view kHidden = "_hidden";
    return name.size() >= kHidden.size() &&
           StartsIgnoringCase(name.substr(name.size() - kHidden.size()), kHidden);
}

// Only the tool names listed here have their own role; any other name HalfLifeToolTexture gives
// gets Null.
TextureRole ToolRole(const char* halfLifeTool) {
    const struct {
        const char* name;
        TextureRole role;
    } kRoles[] = {
        {"CLIP", TextureRole::Clip}, {"AAATRIGGER", TextureRole::Trigger}, {"ORIGIN", TextureRole::Origin},
        {"HINT", TextureRole::Hint}, {"SKIP", TextureRole::Skip},          {"SKY", TextureRole::Sky},
    };
    for (const auto& tool : kRoles) {
        if (std::strcmp(halfLifeTool, tool.name) == 0)
            return tool.role;
    }
    return TextureRole::Null;
}

// The last part of a shader's path: "base_wall/concrete" is "concrete".
std::string_view LastPart(std::string_view shader) {
    const std::size_t slash = shader.find_last_of('/');
    // With no slash, the whole shader is its own last part.
    return slash == std::string_view::npos ? shader : shader.substr(slash + 1);
}

// Names a Half-Life map gave the texture: they keep the meaning they had there.
bool IsHalfLifeSpecialName(std::string_view name) {
    // Half-Life names that start with these characters are kept as they stand, with their meaning.
    return !name.empty() && (name[0] == '!' || name[0] == '{' || name[0] == '+' || name[0] == '-');
}

// The first spelling seen becomes the name's text; a later name that differs only in case returns
// that same entry.
HalfLifeNames::Name& Named(HalfLifeNames& names, std::string_view text) {
    std::string upper;
    SetUpper(upper, text);
    HalfLifeNames::Name& name = names.names[upper];
    if (name.text.empty())
        name.text.assign(text.data(), text.size());
    return name;
}

// Writes into names.key, the table's shared scratch key, so a caller that is holding a key there
// must copy it first.
bool Taken(HalfLifeNames& names, const std::string& candidate) {
    SetUpper(names.key, candidate);
    return names.names.count(names.key) != 0;
}

// The name of an ordinary shader: its last part, made one the compiler takes as it is and that no
// other shader has.
std::string OrdinaryName(HalfLifeNames& names, std::string_view part, bool keepMeaning) {
    std::string base(part);
    if (base.empty())
        base = "unnamed";
    if (!keepMeaning) {
        // Repeats because one added 'x' can create a new match: "!lavafall" becomes "x!lavafall",
        // whose text after the first character starts with "!lava", and then "xx!lavafall".
        while (HasMeaningByStart(base))
            base.insert(0, 1, 'x');
    }
    std::string candidate = base.substr(0, kMaxNameLength);
    // Also retries a candidate that ends in "_hidden" or that matches a prefix only after cutting,
    // unless the name keeps its meaning.
    for (int number = 2; Taken(names, candidate) || (!keepMeaning && HasHalfLifeMeaning(candidate));
         ++number) {
        const std::string suffix = "_" + std::to_string(number);
        // The base is cut to leave room for the suffix: "concrete_wall_large01" first tries
        // "concrete_wall_l", and if that is taken "concrete_wall_2", then "_3" and so on.
        candidate = base.substr(0, kMaxNameLength - suffix.size()) + suffix;
    }
    return candidate;
}

void Remember(HalfLifeNames& names, std::string_view shader, HalfLifeNames::Shader& found) {
    // A fixed ring of kRecent slots: each new entry overwrites the oldest one.
    HalfLifeNames::Recent& recent = names.recent[names.nextRecent];
    names.nextRecent = (names.nextRecent + 1) % HalfLifeNames::kRecent;
    recent.shader.assign(shader.data(), shader.size());
    recent.found = &found;
}

} // namespace

bool HasHalfLifeMeaning(std::string_view name) {
    return HasMeaningByStart(name) || HasMeaningByEnd(name);
}

ShaderLookup LookUpShader(HalfLifeNames& names, std::string_view shader) {
    for (const HalfLifeNames::Recent& recent : names.recent) {
        // Compared with the exact text, case included, so a spelling in other case falls through
        // to the map lookup.
        if (recent.found && shader == recent.shader)
            return ShaderLookup{recent.found, false, false};
    }
    names.key.assign(shader.data(), shader.size());
    for (char& c : names.key)
        c = Lower(c);
    auto found = names.shaders.find(names.key);
    if (found != names.shaders.end()) {
        Remember(names, shader, found->second);
        return ShaderLookup{&found->second, false, false};
    }

    // Copied before OrdinaryName runs, because Taken overwrites names.key.
    std::string lowerShader = names.key;
    HalfLifeNames::Shader entry{nullptr, TextureRole::Ordinary, IsQuake3TranslucentTool(shader)};
    bool renamed = false;
    // Order matters: a tool name wins over a volume shader, and both win over the sky and fog
    // substring tests.
    if (const char* tool = HalfLifeToolTexture(shader)) {
        entry.name = &Named(names, tool);
        entry.role = ToolRole(tool);
    } else if (IsQuake3VolumeShader(shader)) {
        entry.name = &Named(names, "NULL");
        entry.role = TextureRole::Volume;
    } else if (ContainsIgnoringCase(shader, "sky") || ContainsIgnoringCase(shader, "skies")) {
        entry.name = &Named(names, "SKY");
        entry.role = TextureRole::Sky;
    } else if (ContainsIgnoringCase(shader, "fog")) {
        entry.name = &Named(names, "NULL");
        entry.role = TextureRole::Volume;
    } else {
        const std::string_view part = LastPart(shader);
        const bool special = IsHalfLifeSpecialName(part);
        const std::string name = OrdinaryName(names, part, special);
        // True when a prefix, a cut or a suffix changed the part.
        renamed = name != part;
        entry.name = &Named(names, name);
        // Only a kept name that starts with "!" is a liquid; names starting with "{", "+" or "-"
        // stay Ordinary.
        entry.role = special && part[0] == '!' ? TextureRole::Liquid : TextureRole::Ordinary;
    }
    HalfLifeNames::Shader& added = names.shaders.emplace(std::move(lowerShader), entry).first->second;
    Remember(names, shader, added);
    // The flags are set only on a first lookup: the first always, the second when the name is not
    // the last path part unchanged.
    return ShaderLookup{&added, true, renamed};
}

HalfLifeNames::Name& NullTexture(HalfLifeNames& names) {
    // Looked up once, then cached in names.null.
    if (!names.null)
        names.null = &Named(names, "NULL");
    return *names.null;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && StartsIgnoringCase(a, b);
}

// True only on the first call for a name, so each texture name is counted or written once.
bool MarkWritten(HalfLifeNames::Name& name) {
    if (name.written)
        return false;
    name.written = true;
    return true;
}
