# shellcheck shell=bash
# Sourced by scripts/test.sh, scripts/replay.sh and scripts/bench.sh.
# install_missing PACKAGE...: installs the Debian packages that are not
# installed yet (apt-get as root, else through sudo). The package lists are
# fetched once a run, at the first install.
install_missing() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "== installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if [ -z "${install_lists_fetched:-}" ]; then
    $sudo apt-get update -qq
    install_lists_fetched=1
  fi
  # Through env, which sudo does not strip: no package may stop to ask.
  $sudo env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
