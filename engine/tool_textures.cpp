#include "tool_textures.h"

#include <cstddef>

namespace {

// NULL is solid and structural but not drawn: common/caulk, not common/nodraw, which is not
// solid and would let the map leak. The Half-Life compilers turn BEVEL into NULL, so it maps to
// caulk too, after NULL, which common/caulk maps back to. Quake 3 has no stock sky: a map's sky
// is a shader of its own, and SKY becomes skies/sky for the mapper to write.
constexpr ToolTexture kToolTextures[] = {
    {"CLIP", "common/clip"},  {"AAATRIGGER", "common/trigger"}, {"ORIGIN", "common/origin"},
    {"NULL", "common/caulk"}, {"HINT", "common/hint"},          {"SKIP", "common/skip"},
    {"SKY", "skies/sky"},     {"BEVEL", "common/caulk"},
};

// Quake 3 tool shaders with no Half-Life texture of their own, by the Half-Life texture that
// gives a brush the same role: full and weapon clips stop everything as NULL does, a metal clip
// stops only players as CLIP does, slick is an invisible solid overlay.
constexpr ToolTexture kQuake3OnlyTools[] = {
    {"NULL", "common/full_clip"}, {"NULL", "common/weapclip"}, {"CLIP", "common/metalclip"},
    {"SKIP", "common/hintskip"},  {"NULL", "common/slick"},
};

constexpr const char* kQuake3Volumes[] = {
    "common/nodraw",
    "common/nodrawnonsolid",
    "common/lightgrid",
    "common/areaportal",
    "common/clusterportal",
    "common/antiportal",
    "common/botclip",
    "common/donotenter",
    "common/nodrop",
    "common/missileclip",
    "common/ladder",
    "common/outside",
    "common/watercaulk",
    "common/nobuild",
    "common-trem/nobuild",
    "common-trem/nohumanbuild",
    "common-trem/noalienbuild",
};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    }
    return true;
}

} // namespace

const char* Quake3ToolShader(std::string_view halfLifeName) {
    for (const ToolTexture& tool : kToolTextures) {
        if (SameIgnoringCase(halfLifeName, tool.halfLife))
            return tool.quake3;
    }
    return nullptr;
}

const char* HalfLifeToolTexture(std::string_view quake3Shader) {
    for (const ToolTexture& tool : kToolTextures) {
        if (SameIgnoringCase(quake3Shader, tool.quake3))
            return tool.halfLife;
    }
    for (const ToolTexture& tool : kQuake3OnlyTools) {
        if (SameIgnoringCase(quake3Shader, tool.quake3))
            return tool.halfLife;
    }
    return nullptr;
}

bool IsQuake3VolumeShader(std::string_view quake3Shader) {
    for (const char* volume : kQuake3Volumes) {
        if (SameIgnoringCase(quake3Shader, volume))
            return true;
    }
    return false;
}

bool IsQuake3TranslucentTool(std::string_view quake3Shader) {
    if (SameIgnoringCase(quake3Shader, "common/caulk") || SameIgnoringCase(quake3Shader, "common/full_clip"))
        return false;
    // The tools are the common shaders; a sky (skies/sky) is none.
    const bool common = quake3Shader.size() > 6 && SameIgnoringCase(quake3Shader.substr(0, 6), "common");
    return common && (HalfLifeToolTexture(quake3Shader) || IsQuake3VolumeShader(quake3Shader));
}
