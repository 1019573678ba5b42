// The blocks of a Quake 3 map as a Half-Life compiler must get them. A block (the lines between a
// "{" inside an entity and its "}") is held whole, then judged: what kind of block it is, and for
// a brush, what becomes of it, from what its faces' textures are to the Half-Life compiler.
//
// The Half-Life compiler (sdHLCSG) stops on a brush whose faces give different contents (sky and
// NULL faces aside), on an ORIGIN brush in the world, and on a sky brush in an entity; Quake 3
// maps have all three, since there a brush's contents are those of all its faces together.
#pragma once

#include "hl_texture_names.h"
#include "map_blocks.h"

#include <cstddef>

enum class BlockKind {
    Brush,    // faces
    BrushDef, // "brushDef": faces with a texture matrix relative to the texture's size
    Patch,    // "patchDef2" or "patchDef3": a curved surface, which Half-Life does not have
    Unknown,  // empty, or anything else ("terrainDef", stray text)
    OverCap,  // more than HeldBlock::kMaxBlockBytes of text, not held
};

// The kind of a held block, told by its first line after the "{" that is neither blank nor a
// comment.
BlockKind KindOfBlock(const HeldBlock& block);

// The content flag by which q3map2 makes a brush detail (C_DETAIL): set on any face, the brush is
// kept out of the map's structure.
constexpr unsigned kDetailFlag = 0x8000000;

// Where a brush is: in the world (the first entity, and func_group entities, which both
// compilers add to the world) or in an entity of its own.
enum class BrushPlace { World, Entity };

enum class BrushFate {
    Kept,          // written where it stands
    Detail,        // written into the func_detail entity at the end of the map
    VolumeDropped, // every face a volume or nodraw shader Half-Life has no use for
    OriginDropped, // an ORIGIN brush in the world, which sets no entity's origin there
};

struct BrushPlan {
    BrushFate fate;
    bool contentsFixed; // faces whose tool role would have mixed the brush's contents became NULL
    bool skyNulled;     // a sky brush in an entity became NULL
};

// What becomes of a brush, from its faces' roles. The role of the first face present in the order
// of TextureRole (an ordinary face first, then liquid, sky, origin, trigger, clip, hint, skip)
// decides the brush; each face whose role the compiler would not take beside it, and each Volume
// face, becomes Null in `roles`. Sky faces stay beside ordinary and liquid ones (the compiler lets
// them), skip faces beside clip and hint ones. A brush of Null faces alone is solid.
// A detail brush of the world goes to func_detail. It is detail as q3map2 decides: `detail` (a
// face has kDetailFlag or a translucent tool shader) and no hint or skip face, which keeps a brush
// in the structure; but a sky or origin brush stays where it is, as Half-Life cannot have it in an
// entity.
BrushPlan PlanBrush(TextureRole* roles, std::size_t count, BrushPlace place, bool detail);
