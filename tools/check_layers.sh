#!/usr/bin/env bash
# Fails when an include runs against the layering: engine folders in their order, engine free of
# OS and backend headers, game/core free of the game folders above it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT/src"
status=0
fail() {
    echo "layers: $*" >&2
    status=1
}

# Each engine folder may include itself and the folders it lists.
declare -A allowed=(
    [core]=""
    [scene]="core"
    [physics]="core"
    [render]="core scene"
    [audio]="core scene"
    [input]="core physics render"
    [ui]="core input render audio"  # a control's press sound
    [services]="core scene"
    [web]="core services"
    [media]="core scene render audio web"
)
for dir in engine/*/; do
    d=$(basename "$dir")
    [[ -v allowed[$d] ]] || { fail "engine/$d is not in the folder order of tools/check_layers.sh"; continue; }
    while IFS= read -r line; do
        file=${line%%:*}
        used=$(sed -E 's#.*"engine/([a-z]+)/.*#\1#' <<<"$line")
        [[ "$used" == "$d" || " ${allowed[$d]} " == *" $used "* ]] ||
            fail "$file includes engine/$used/, above engine/$d/"
    done < <(grep -rnE '#include "engine/[a-z]+/' "engine/$d" || true)
done
# The browser build has no Box2D: it is only the reference in tests and benchmarks.
if hits=$(grep -rnE '#include [<"]box2d/' engine); then fail "engine uses Box2D: $hits"; fi
# Operating-system headers belong to platform/ (the engine declares hooks, the backends fill them).
if hits=$(grep -rnE '#include <(unistd|spawn|pwd|fcntl|dlfcn|signal|dirent|termios|poll|pthread|windows|SDL[A-Za-z0-9_]*)\.h>|#include <(sys|arpa|netinet|linux)/' engine); then
    fail "engine includes an OS or backend header: $hits"
fi
for layer in engine; do
    if hits=$(grep -rnE '#include ["<](platform|game|app)/' "$layer"); then fail "engine reaches up: $hits"; fi
done
if hits=$(grep -rnE '#include ["<](game|app)/' platform); then fail "platform reaches up: $hits"; fi
if hits=$(grep -rnE '#include ["<](platform|app)/' game); then fail "game reaches a backend: $hits"; fi
# game/plugin/Stub.h is allowed: the analytics sink is a leaf (std only, no game header), and
# play code reports its events to it by name.
if hits=$(grep -rnE '#include "game/(world|characters|supermarket|flow|plugin|credits)/' game/core game/library |
    grep -v ':#include "game/plugin/Stub.h"'); then
    fail "game/core or game/library reaches up: $hits"
fi
# The leaf must stay a leaf for that exception to hold.
if hits=$(grep -nE '#include "game/' game/plugin/Stub.h); then fail "game/plugin/Stub.h includes game code: $hits"; fi
exit $status
