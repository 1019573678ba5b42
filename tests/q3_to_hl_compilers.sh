#!/usr/bin/env bash
# Faithful Quake 3 to Half-Life, judged by the map compilers: the GoldSrc tools (sdHLCSG, sdHLBSP,
# and sdHLRAD where asked) compile each converted map with no error, no leak and no "Texture axis
# perpendicular to face", and q3map2, which reads both dialects, gives the converted map's surfaces
# the geometry and texture mapping of the original's (q3compare), but for what the conversion
# changes on purpose, counted here map by map.
# Usage: q3_to_hl_compilers.sh KORVALE BIN_DIR KIT DATA_DIR
set -u
korvale=$1
bin=$2
kit=$3
data=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

fail() {
    echo "FAIL $1"
    failed=$((failed + 1))
}

# check MAP RAD SURFACES: SURFACES is the part of q3compare's "surfaces:" line after "matched=N".
check() {
    local map=$1 rad=$2 expected=$3
    local out="$work/$map.hl.map" before=$failed
    if ! "$korvale" --quiet --faithful --report "$work/$map.tsv" to-hl "$data/$map.map" "$out"; then
        fail "$map: korvale failed"
        return
    fi
    local options=()
    [ "$rad" = rad ] && options=(--rad)
    "$kit/hlcompile" "$bin" "$out" "${options[@]}" >"$work/$map.hlcompile" 2>&1 ||
        fail "$map: hlcompile did not pass"
    if grep -qiE "perpendicular|^  error" "$work/$map.hlcompile"; then
        fail "$map: the GoldSrc tools report an error or a texture axis perpendicular to the face"
    fi
    "$kit/q3compare" "$bin" "$data/$map.map" "$out" --names "$data/$map.names" >"$work/$map.q3compare" 2>&1
    local surfaces
    surfaces=$(sed -n 's/^surfaces: matched=[0-9]* //p' "$work/$map.q3compare")
    [ "$surfaces" = "$expected" ] || fail "$map: q3compare found '$surfaces', expected '$expected'"
    if [ "$failed" -gt "$before" ]; then
        sed 's/^/  | /' "$work/$map.hlcompile" "$work/$map.q3compare"
    fi
}

# Real maps (SOURCES.md): every surface as the original's.
check oa-lost__am_it_foghat rad "geometry_differs=0 mapping_differs=0 shader_differs=0 unmatched_ref=0 unmatched_conv=0"
check unv-test__test-pngalpha rad "geometry_differs=0 mapping_differs=0 shader_differs=0 unmatched_ref=0 unmatched_conv=0"
check oa-lost__fan norad "geometry_differs=0 mapping_differs=0 shader_differs=0 unmatched_ref=0 unmatched_conv=0"
# The generated room (make_room.py): its patch (1 surface) and its fog volume (5) are dropped;
# q3map2 takes func_detail for an entity and keeps the floor faces of two detail brushes that the
# world hides in the original (2). Its brushDef twin has the same surfaces, each brushDef face
# drawn with the default projection (32).
check room rad "geometry_differs=0 mapping_differs=0 shader_differs=0 unmatched_ref=6 unmatched_conv=2"
check room_brushdef norad "geometry_differs=0 mapping_differs=32 shader_differs=0 unmatched_ref=6 unmatched_conv=2"

if [ "$failed" -gt 0 ]; then
    echo "$failed check(s) failed"
    exit 1
fi
echo "faithful to-hl: every map compiles with the GoldSrc tools and keeps its surfaces to q3map2"
