#!/usr/bin/env bash
# The include check on small trees: each case writes a layers file and a few sources, runs the
# check and compares its verdict and the line it names.
#   check-includes-cases.sh path/to/check-includes.sh
set -uo pipefail
check="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# source FILE [INCLUDED HEADER...]: a file that includes the headers.
source_file() {
    local file="$work/tree/$1"
    shift
    mkdir -p "$(dirname "$file")"
    : >"$file"
    for header in "$@"; do echo "#include \"$header\"" >>"$file"; done
}

# expect NAME STATUS [TEXT]: runs the check; the exit status must be STATUS and, when given, TEXT
# must be in its output.
expect() {
    local name="$1" status="$2" text="${3:-}" output actual
    output="$("$check" "$work/tree" "$work/tree/layers.txt" 2>&1)"
    actual=$?
    if [ "$actual" -ne "$status" ] || { [ -n "$text" ] && ! grep -qF -- "$text" <<<"$output"; }; then
        echo "FAIL $name: exit $actual (wanted $status${text:+, output with \"$text\"}):"
        sed 's/^/    /' <<<"$output"
        failures=$((failures + 1))
    else
        echo "ok   $name"
    fi
}

# A fresh tree: three engine folders and two game folders stacked as base < scene < loop and
# core < battle, each file including what it may.
fresh() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree"
    cat >"$work/tree/layers.txt" <<'LAYERS'
engine/base:
engine/scene: engine/base
engine/loop:  engine/scene
game/core:    engine/loop
game/battle:  game/core
LAYERS
    source_file engine/base/Ref.h "engine/base/Types.h" "vector"
    source_file engine/scene/Node.h "engine/base/Ref.h"
    source_file engine/loop/Director.cpp "engine/scene/Node.h" "engine/base/Ref.h"
    source_file game/core/Util.cpp "engine/loop/Director.h" "engine/base/Ref.h" "rapidjson/document.h"
    source_file game/battle/World.cpp "game/core/Util.h" "engine/scene/Node.h"
}

fresh
expect "a tree whose includes all point down passes" 0 "every include between folders points down"

fresh
source_file engine/base/Director.cpp "engine/scene/Node.h"
expect "an include one folder up fails" 1 "engine/base/Director.cpp:1: engine/base may not include engine/scene/Node.h"

fresh
source_file game/core/Define.cpp "engine/base/Log.h" "game/battle/PlayerArtifact.h"
expect "an include from the game's bottom into a folder above fails, with its line" 1 \
    "game/core/Define.cpp:2: game/core may not include game/battle/PlayerArtifact.h"

fresh
source_file engine/scene/Sprite.cpp "game/core/Util.h"
expect "the engine including the game fails" 1 "engine/scene may not include game/core/Util.h"

fresh
source_file game/widgets/Popup.cpp "game/core/Util.h"
expect "a folder without a line of its own fails" 1 "the folder game/widgets has no line"

fresh
echo "engine/base: engine/loop" >"$work/tree/layers.txt.new"
sed 1d "$work/tree/layers.txt" >>"$work/tree/layers.txt.new"
mv "$work/tree/layers.txt.new" "$work/tree/layers.txt"
expect "arrows that go round fail" 1 "the arrows form a cycle"

fresh
source_file engine/scene/Node.cpp "engine/scene/Node.h" "engine/base/Ref.h"
source_file engine/base/Loop.cpp "engine/loop/Director.h"
expect "an include two folders up fails too" 1 "engine/base/Loop.cpp:1: engine/base may not include engine/loop/Director.h"

if [ "$failures" -ne 0 ]; then
    echo "$failures case(s) failed"
    exit 1
fi
