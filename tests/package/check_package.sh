#!/usr/bin/env bash
# check_package.sh DEB: checks the Debian package as a user would meet it.
# Its contents and dependencies, the menu entries, the AppStream metadata, the
# MIME type, the man pages and the completion are validated with the desktop's
# own tools; the programs are run from the package's files, extracted into a
# temporary folder, without a display. Prints one line per check; exits 1 if
# any failed.
set -uo pipefail
deb=${1:?usage: check_package.sh DEB}
[ -f "$deb" ] || { echo "check_package: no such package: $deb" >&2; exit 2; }
work=$(mktemp -d /tmp/kal-package-XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0

check() {  # check NAME COMMAND...: runs COMMAND, output kept in $work/log
  local name=$1
  shift
  if "$@" >"$work/log" 2>&1; then
    echo "ok      $name"
  else
    echo "FAILED  $name"
    sed 's/^/        /' "$work/log" | head -20
    failed=1
  fi
}

programs=(kalvox kalvue kalcast kalshow kalkey)
windowed=(kalvue kalcast kalshow kalkey)
icon_sizes=(16 22 24 32 48 64 128 256)

# Contents: every file a desktop needs, at its place.
expected=(usr/share/bash-completion/completions/kalvox usr/share/mime/packages/kalvox-movie.xml
          usr/share/doc/kalvox/copyright usr/share/doc/kalvox/changelog.gz)
for p in "${programs[@]}"; do expected+=("usr/bin/$p" "usr/share/man/man1/$p.1.gz"); done
# kalvox's helper programs, where kalvox looks for them.
for p in kalvox-pictures kalvox-video kalvox-radio; do expected+=("usr/lib/kalvox/$p"); done
for p in "${windowed[@]}"; do
  expected+=("usr/share/applications/$p.desktop" "usr/share/metainfo/org.kalvox.$p.metainfo.xml"
             "usr/share/icons/hicolor/scalable/apps/$p.svg")
  for s in "${icon_sizes[@]}"; do expected+=("usr/share/icons/hicolor/${s}x$s/apps/$p.png"); done
done
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's#^\./##' >"$work/contents"
missing() {
  local f bad=0
  for f in "${expected[@]}"; do grep -qx "$f" "$work/contents" || { echo "missing: $f"; bad=1; }; done
  return $bad
}
check "contents: ${#expected[@]} files in place" missing

# Dependencies computed from the programs' libraries, not listed by hand.
depends=$(dpkg-deb -f "$deb" Depends)
has_depends() {
  local lib
  for lib in libqt6core6 libqt6multimedia6 libsndfile1 libsoxr0 libavformat59 libc6; do
    [[ "$depends" == *"$lib "* || "$depends" == *"$lib," ]] || { echo "no $lib in: $depends"; return 1; }
  done
}
check "dependencies from the shared libraries" has_depends

root=$work/root
dpkg-deb -x "$deb" "$root"
check "menu entries (desktop-file-validate)" desktop-file-validate "$root"/usr/share/applications/*.desktop
check "AppStream metadata (appstreamcli validate)" appstreamcli validate --no-net "$root"/usr/share/metainfo/*.xml

# Movie files open in kalshow: the MIME database maps *.49 to the type kalshow takes.
mime_opens_kalshow() {
  mkdir -p "$work/mime/packages"
  cp "$root/usr/share/mime/packages/kalvox-movie.xml" "$work/mime/packages/"
  update-mime-database "$work/mime" || return 1
  local type
  type=$(sed -n 's/^[0-9]*:\([^:]*\):\*\.49$/\1/p' "$work/mime/globs2")
  [ -n "$type" ] || { echo "*.49 has no type"; return 1; }
  grep -qx "MimeType=.*$type;.*" "$root/usr/share/applications/kalshow.desktop" ||
    { echo "kalshow.desktop does not take $type"; return 1; }
  grep -q '^Exec=kalshow %f$' "$root/usr/share/applications/kalshow.desktop"
}
check "*.49 files open in kalshow (MIME type)" mime_opens_kalshow

man_pages_clean() {
  local page out bad=0
  for page in "$root"/usr/share/man/man1/*.1.gz; do
    out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$out" ] || { echo "$(basename "$page"): $out"; bad=1; }
    LC_ALL=C.UTF-8 man -l "$page" 2>/dev/null | grep -q . || { echo "$(basename "$page") is empty"; bad=1; }
  done
  return $bad
}
check "man pages (man -l, no warnings)" man_pages_clean
# Completion: what TAB offers after each typed line (| separates the cases;
# the last word is the one being completed), among files of every kind.
completion_offers() {
  mkdir -p "$work/files/frames" && cd "$work/files" && touch card.png s.wav r.49 notes.txt || return 1
  bash -c '
    source /usr/share/bash-completion/bash_completion && source "$1" || exit 1
    shift
    bad=0
    while [ $# -gt 0 ]; do
      line=$1 want=$2
      shift 2
      read -ra COMP_WORDS <<<"$line"
      [[ "$line" == *" " ]] && COMP_WORDS+=("")
      COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) COMP_LINE=$line COMP_POINT=${#line} COMPREPLY=()
      _kalvox
      got=$(printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd" ")
      [ "$got" = "$want" ] || { echo "\"$line\": offers \"$got\", not \"$want\""; bad=1; }
    done
    exit $bad' _ "$root/usr/share/bash-completion/completions/kalvox" \
    "kalvox dec" "decode" \
    "kalvox c" "channel compare" \
    "kalvox d" "decode devices" \
    "kalvox channel s.wav out.wav --fading " "good moderate none poor" \
    "kalvox testpicture " "bars landscape portrait shapes" \
    "kalvox decode --no" "--noise" \
    "kalvox decode s.wav --noise " "heavy light medium off" \
    "kalvox decode " "frames s.wav" \
    "kalvox encode --r" "--rate --repeat" \
    "kalvox encode " "card.png frames" \
    "kalvox view " "frames r.49" \
    "kalvox view r.49 --png-dir " "frames" \
    "kalvox decode s.wav --movie " "frames r.49"
}
check "bash completion for kalvox" completion_offers

# The programs from the package, without a display.
export PATH="$root/usr/bin:$PATH"
nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
versions() {
  local p
  for p in "${programs[@]}"; do
    "${nodisplay[@]}" "$root/usr/bin/$p" --version | grep -q "^$p (Kalvox) " || { echo "$p --version"; return 1; }
    "${nodisplay[@]}" "$root/usr/bin/$p" --help >/dev/null 2>&1 || { echo "$p --help"; return 1; }
  done
}
check "every program answers --version and --help" versions
round_trip() {
  cd "$work" &&
  "${nodisplay[@]}" "$root/usr/bin/kalvox" testcard card.png &&
  "${nodisplay[@]}" "$root/usr/bin/kalvox" encode card.png -o signal.wav --rate 9600 --repeat 3 &&
  "${nodisplay[@]}" "$root/usr/bin/kalvox" decode signal.wav --balance 0 --movie received.49 --png received.png &&
  [ -s received.png ] && [ "$(stat -c %s received.49)" -eq $((3 * 7056)) ]
}
check "kalvox testcard, encode and decode" round_trip

exit $failed
