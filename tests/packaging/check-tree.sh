# Checks an installed tree under PREFIX against installed-files: every file
# in its place and nothing else (no test, benchmark or picture program), the
# programs executable, each PNG icon in the folder of its own size.
# Sourced by check-install and check-deb.
check_tree() {
  local prefix="$1" here
  here="$(dirname "${BASH_SOURCE[0]}")"
  local got
  got="$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)"
  if ! diff -u <(LC_ALL=C sort "$here/installed-files") <(printf '%s\n' "$got") >&2; then
    echo "FAIL: the installed files differ from installed-files (- missing, + unexpected)" >&2
    return 1
  fi
  local program
  for program in tessaly tessaly-acq tessaly-sim; do
    [ -x "$prefix/bin/$program" ] || { echo "FAIL: bin/$program is not executable" >&2; return 1; }
  done
  local size width height
  for size in 16 32 48 256; do
    # A PNG's width and height are big-endian words at bytes 16 and 20.
    read -r width height < <(od -An -tu1 -j16 -N8 "$prefix/share/icons/hicolor/${size}x${size}/apps/tessaly.png" |
      awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')
    [ "$width $height" = "$size $size" ] ||
      { echo "FAIL: the ${size}x${size} icon is ${width}x${height}" >&2; return 1; }
  done
}

# Runs the installed programs as a user would: each answers for itself.
check_programs() {
  local bin="$1" version="$2" out
  out="$(QT_QPA_PLATFORM=offscreen "$bin/tessaly" --version)" || { echo "FAIL: tessaly --version" >&2; return 1; }
  [ "$out" = "tessaly $version" ] || { echo "FAIL: tessaly --version said '$out'" >&2; return 1; }
  out="$("$bin/tessaly-sim" --help)" || { echo "FAIL: tessaly-sim --help" >&2; return 1; }
  [[ "$out" == "usage: tessaly-sim"* ]] || { echo "FAIL: tessaly-sim --help said '$out'" >&2; return 1; }
  out="$("$bin/tessaly-acq" --help)" || { echo "FAIL: tessaly-acq --help" >&2; return 1; }
  [[ "$out" == *"tessaly-acq"* ]] || { echo "FAIL: tessaly-acq --help said '$out'" >&2; return 1; }
}
