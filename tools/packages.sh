# Sourced by the setup and packaging scripts: installs the Debian packages of a list that are
# missing (as root), or says how to (as anyone else) and fails.
#   ensure_packages LABEL PACKAGE...
ensure_packages() {
  local label="$1"
  shift
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  if [[ $(id -u) -ne 0 ]]; then
    echo "$label: these Debian packages are missing: ${missing[*]}" >&2
    echo "$label: install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    echo "$label: then run this command again." >&2
    return 1
  fi
  echo "$label: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
