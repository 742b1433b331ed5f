#!/bin/sh
# Runs a test program as the ordinary user "nobody", for cases that the
# superuser cannot see (a folder that takes no new file stops every user but
# the superuser). Run as root only; skips (77) when the tests run as an
# ordinary user already, or when there is no such user or no setpriv. The
# program runs from a copy in a scratch folder, since the build tree may lie
# in a folder that user may not enter (a private temporary clone).
# Usage: run_as_ordinary_user.sh PROGRAM [ARGUMENTS...]
[ "$(id -u)" = 0 ] || { echo "not root: the test program's own run covers these cases"; exit 77; }
command -v setpriv >/dev/null 2>&1 || { echo "setpriv is not installed"; exit 77; }
uid=$(id -u nobody 2>/dev/null) || { echo "no user nobody"; exit 77; }
gid=$(id -g nobody)
scratch=$(mktemp -d /tmp/qw-as-user.XXXXXX) || exit 1
trap 'rm -rf "$scratch"' EXIT
chmod 0777 "$scratch"
as_user() { setpriv --reuid="$uid" --regid="$gid" --clear-groups env HOME="$scratch" TMPDIR="$scratch" "$@"; }
program="$scratch/$(basename "$1")"
cp "$1" "$program" && chmod 0755 "$program" || exit 1
shift
cd "$scratch" && as_user "$program" "$@"
