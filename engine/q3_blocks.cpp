/*
 * Sorts a held Quake 3 block by its first line of content, and plans what becomes of a brush from
 * its faces' roles. KindOfBlock skips the braces, blank lines and comments. PlanBrush takes the
 * smallest role present as the decider, starting from Null. It rewrites the caller's roles array
 * in place, then drops, keeps or moves the brush to detail.
 */
#include "q3_blocks.h"

#include <string_view>

BlockKind KindOfBlock(const HeldBlock& block) {
    // An overflowed block holds no lines to look at.
    if (block.overflowed)
        return BlockKind::OverCap;
    // Line 0 is the block's "{", the last line its "}".
    for (std::size_t i = 1; i + 1 < block.lines.size(); ++i) {
        const std::string_view content = LineContent(HeldLine(block, i));
        if (content.empty() || content.substr(0, 2) == "//")
            continue;
        // A face line opens with the "(" of its first point.
        if (content[0] == '(')
            return BlockKind::Brush;
        if (content == "brushDef")
            return BlockKind::BrushDef;
        if (content == "patchDef2" || content == "patchDef3")
            return BlockKind::Patch;
        return BlockKind::Unknown;
    }
    return BlockKind::Unknown;
}

namespace {

// True when the compiler takes a face of role `face` in a brush that `decider` decides.
bool Compatible(TextureRole face, TextureRole decider) {
    // Null faces fit any brush. For example, a Skip face in a brush decided by Ordinary returns
    // false here and becomes Null.
    if (face == decider || face == TextureRole::Null)
        return true;
    if (face == TextureRole::Sky)
        return decider == TextureRole::Ordinary || decider == TextureRole::Liquid;
    if (face == TextureRole::Skip)
        return decider == TextureRole::Hint || decider == TextureRole::Clip;
    return false;
}

bool Movable(TextureRole decider) {
    return decider == TextureRole::Ordinary || decider == TextureRole::Liquid ||
           decider == TextureRole::Trigger || decider == TextureRole::Clip || decider == TextureRole::Null;
}

} // namespace

BrushPlan PlanBrush(TextureRole* roles, std::size_t count, BrushPlace place, bool detail) {
    BrushPlan plan{BrushFate::Kept, false, false};
    TextureRole decider = TextureRole::Null;
    bool allVolume = true;
    for (std::size_t i = 0; i < count; ++i) {
        if (roles[i] != TextureRole::Volume)
            allVolume = false;
        // A hint or skip face keeps the brush in the structure, whatever the caller passed.
        if (roles[i] == TextureRole::Hint || roles[i] == TextureRole::Skip)
            detail = false;
        if (roles[i] < decider)
            decider = roles[i];
    }
    // This is checked before Volume faces become Null below. A brush of zero faces is dropped here
    // too.
    if (allVolume) {
        plan.fate = BrushFate::VolumeDropped;
        return plan;
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (roles[i] == TextureRole::Volume) {
            roles[i] = TextureRole::Null;
        } else if (!Compatible(roles[i], decider)) {
            roles[i] = TextureRole::Null;
            plan.contentsFixed = true;
        }
    }
    // An origin brush in an entity is kept.
    if (decider == TextureRole::Origin && place == BrushPlace::World) {
        plan.fate = BrushFate::OriginDropped;
        return plan;
    }
    // The entity's sky brush becomes all Null, so its contents stay solid.
    if (decider == TextureRole::Sky && place == BrushPlace::Entity) {
        for (std::size_t i = 0; i < count; ++i)
            roles[i] = TextureRole::Null;
        plan.skyNulled = true;
    }
    if (detail && place == BrushPlace::World && Movable(decider))
        plan.fate = BrushFate::Detail;
    return plan;
}
