// The tool textures of the two games: the Half-Life names and the Quake 3 shaders that give a
// brush the same role (clip, trigger, origin, hint, ...), so that both faithful directions map
// them alike.
#pragma once

#include <string_view>

struct ToolTexture {
    const char* halfLife; // as Half-Life maps write it; Half-Life matches names ignoring case
    const char* quake3;   // the shader's path under textures/, in lower case
};

// The Quake 3 shader for a Half-Life tool texture, matched ignoring case; null for any other name.
const char* Quake3ToolShader(std::string_view halfLifeName);

// The Half-Life tool texture for a Quake 3 tool shader, matched ignoring case; null for any other.
const char* HalfLifeToolTexture(std::string_view quake3Shader);

// Quake 3 shaders that are not solid and that Half-Life has no use for: volumes for the game's
// own tools (light grid, area and cluster portals, bot clips, build zones) and nodraw surfaces.
// Matched ignoring case.
bool IsQuake3VolumeShader(std::string_view quake3Shader);

// True for the Quake 3 common tool and volume shaders that q3map2 takes as translucent
// ("surfaceparm trans"): a brush with one of them is detail there. All are but caulk and full_clip.
bool IsQuake3TranslucentTool(std::string_view quake3Shader);
