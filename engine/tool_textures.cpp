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
    return nullptr;
}
