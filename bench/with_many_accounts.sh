#!/usr/bin/env bash
# Runs a command as if this machine had COUNT (100,000 unless -n says otherwise) more accounts, each with a private
# group of its own: enlarged copies of /etc/passwd and /etc/group are bind-mounted over the real ones in a private
# mount namespace made for the command alone (unshare -m; needs root). The real files are never changed, and the
# copies go when the command ends.
#   bench/with_many_accounts.sh [-n COUNT] COMMAND [ARGS...]
#   e.g. bench/with_many_accounts.sh build/release/bench/write_access_bench
set -euo pipefail

count=100000
if [ "${1:-}" = "-n" ]; then
  count=$2
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: bench/with_many_accounts.sh [-n COUNT] COMMAND [ARGS...]" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
# The added accounts come after this machine's own, so a walk of the database reads them all.
{
  cat /etc/passwd
  awk -v n="$count" 'BEGIN { for (i = 1; i <= n; i++) printf "bench%06d:x:%d:%d::/nonexistent:/usr/sbin/nologin\n", i, 300000 + i, 300000 + i }'
} >"$work/passwd"
{
  cat /etc/group
  awk -v n="$count" 'BEGIN { for (i = 1; i <= n; i++) printf "bench%06d:x:%d:\n", i, 300000 + i }'
} >"$work/group"
chmod 644 "$work/passwd" "$work/group"

# shellcheck disable=SC2016 # expanded by the inner shell
unshare --mount --propagation private sh -c '
  mount --bind "$1/passwd" /etc/passwd && mount --bind "$1/group" /etc/group || exit 1
  shift
  echo "accounts: $(getent passwd | wc -l), groups: $(getent group | wc -l)" >&2
  exec "$@"' sh "$work" "$@"
