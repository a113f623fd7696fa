#!/bin/sh
# validate.sh TOOL FILE: checks an installed file with its validator. Fails on any error
# or warning; exits 77 (skipped) when the validator is not installed.
tool=$1
file=$2
case $tool in
  desktop-file-validate) package=desktop-file-utils ;;
  appstreamcli) package=appstream ;;
  man) package=man-db ;;
  systemd-analyze) package=systemd ;;
  *) echo "unknown validator $tool"; exit 1 ;;
esac
if ! command -v "$tool" >/dev/null 2>&1; then
  echo "SKIPPED: $tool is not installed (Debian package $package)"
  exit 77
fi
case $tool in
  desktop-file-validate)
    # Hints are advice; errors and warnings fail.
    output=$(desktop-file-validate "$file" 2>&1); status=$?
    echo "$output"
    [ $status -eq 0 ] && ! echo "$output" | grep -q -e ': error:' -e ': warning:' ;;
  appstreamcli)
    output=$(appstreamcli validate --no-net --explain "$file" 2>&1); status=$?
    echo "$output"
    [ $status -eq 0 ] && ! echo "$output" | grep -q -e '^E:' -e '^W:' ;;
  man)
    # man writes the formatter's warnings to standard error.
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$file" 2>&1 >/dev/null)
    status=$?
    echo "$warnings"
    [ $status -eq 0 ] && [ -z "$warnings" ] ;;
  systemd-analyze)
    # The unit as installed, its program taken from the installed tree (the unit lies in
    # ROOT/usr/lib/systemd/...): systemd-analyze checks that the program is there. Any
    # message, not only an error, fails.
    root=${file%/usr/lib/systemd/*}
    work=$(mktemp -d) || exit 1
    trap 'rm -rf "$work"' EXIT
    mkdir -m 700 "$work/run"
    sed "s|=/usr/bin/|=$root/usr/bin/|" "$file" > "$work/${file##*/}"
    case $file in */systemd/user/*) scope=--user ;; *) scope=--system ;; esac
    output=$(cd "$work" && XDG_RUNTIME_DIR="$work/run" \
             systemd-analyze verify $scope --man=no "${file##*/}" 2>&1); status=$?
    echo "$output"
    [ $status -eq 0 ] && [ -z "$output" ] ;;
esac
