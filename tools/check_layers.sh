#!/usr/bin/env bash
# Fails when an include runs against the layering: engine folders in their order, engine free of
# OS and backend headers, each backend folder beside the others (sharing only platform/shared),
# the game's folders in their order.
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
    [net]="core services"
    [media]="core scene render audio net"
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
# Each backend folder uses only itself and what the backends share; the shared folder uses none.
for dir in platform/*/; do
    d=$(basename "$dir")
    [[ "$d" == shared ]] && ok="shared" || ok="$d shared"
    while IFS= read -r line; do
        used=$(sed -E 's#.*"platform/([a-z]+)/.*#\1#' <<<"$line")
        [[ " $ok " == *" $used "* ]] || fail "${line%%:*} includes platform/$used/, beside platform/$d/"
    done < <(grep -rnE '#include "platform/[a-z]+/' "platform/$d" || true)
done
if hits=$(grep -rnE '#include ["<](platform|app)/' game); then fail "game reaches a backend: $hits"; fi
# Each game folder may include itself and the folders it lists (the plug-in's folders count as
# one family, and so do the supermarket's). game/plugin/Stub.h is allowed everywhere: the
# analytics sink is a leaf (std only, no game header), and play code reports its events to it.
declare -A gameAllowed=(
    [library]=""
    [core]="library"
    [plugin]="library core"
    [world]="library core plugin"
    [flow]="library core plugin world"
    [supermarket]="library core plugin world flow"
    [characters]="library core plugin world supermarket"
    [credits]="library core plugin flow"
)
for dir in game/*/; do
    d=$(basename "$dir")
    [[ -v gameAllowed[$d] ]] || { fail "game/$d is not in the folder order of tools/check_layers.sh"; continue; }
    while IFS= read -r line; do
        used=$(sed -E 's#.*"game/([a-z]+)/.*#\1#' <<<"$line")
        [[ "$used" == "$d" || " ${gameAllowed[$d]} " == *" $used "* ]] ||
            fail "${line%%:*} includes game/$used/, above game/$d/"
    done < <(grep -rnE '#include "game/[a-z]+/' "game/$d" | grep -v ':#include "game/plugin/Stub.h"' || true)
done
# The leaf must stay a leaf for that exception to hold.
if hits=$(grep -nE '#include "game/' game/plugin/Stub.h); then fail "game/plugin/Stub.h includes game code: $hits"; fi
exit $status
