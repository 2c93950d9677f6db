#!/usr/bin/env bash
# scripts/private-keychain when the keyring ends as it starts: a stand-in gnome-keyring-daemon on
# PATH aborts on its first runs and then hands over to the real one. The keychain comes up after
# one abort and two; it is given up, with a clear message, when every try aborts.
set -euo pipefail

private_keychain=$(cd "$(dirname "$0")" && pwd)/private-keychain
readonly private_keychain
real=$(command -v gnome-keyring-daemon) || { echo "SKIP: gnome-keyring-daemon is not installed"; exit 0; }
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/private-keychain-test.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir "$sandbox/bin"
# The stand-in counts its runs in a file of the sandbox; the keyring's environment is emptied by
# the script, so the count and the real daemon's path are written into the stand-in itself.
cat >"$sandbox/bin/gnome-keyring-daemon" <<STANDIN
#!/bin/sh
count=\$(cat "$sandbox/runs" 2>/dev/null || echo 0)
count=\$((count + 1))
echo "\$count" >"$sandbox/runs"
if [ "\$count" -le "\$(cat "$sandbox/aborts")" ]; then
  cat >/dev/null
  echo "stand-in abort \$count" >&2
  kill -ABRT \$\$
fi
exec "$real" "\$@"
STANDIN
chmod +x "$sandbox/bin/gnome-keyring-daemon"

# Each case: aborts before the real daemon runs, whether the start succeeds, text its error holds.
cases=(
  "0|yes|"
  "1|yes|"
  "2|yes|"
  "3|no|the keyring did not start: stand-in abort 3"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r aborts succeeds message <<<"$entry"
  echo "$aborts" >"$sandbox/aborts"
  rm -f "$sandbox/runs"
  status=0
  dir="$sandbox/keychain-$aborts"
  PATH="$sandbox/bin:$PATH" "$private_keychain" start "$dir" >/dev/null 2>"$sandbox/err" || status=$?
  if [[ "$succeeds" == yes ]]; then
    if ((status != 0)); then
      echo "FAIL: $aborts aborts: start failed: $(cat "$sandbox/err")" >&2
      failures=$((failures + 1))
      continue
    fi
    if ! DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/bus" timeout 5 dbus-send --session \
      --print-reply --dest=org.freedesktop.secrets /org/freedesktop/secrets \
      org.freedesktop.Secret.Service.ReadAlias string:default >/dev/null; then
      echo "FAIL: $aborts aborts: the keychain does not answer" >&2
      failures=$((failures + 1))
    fi
    "$private_keychain" stop "$dir"
  else
    if ((status != 1)) || ! grep -qF "$message" "$sandbox/err"; then
      echo "FAIL: $aborts aborts: status $status, error: $(cat "$sandbox/err")" >&2
      failures=$((failures + 1))
    fi
    if [[ -e "$dir" ]]; then
      echo "FAIL: $aborts aborts: its folder was left behind" >&2
      failures=$((failures + 1))
    fi
  fi
done
echo "${#cases[@]} cases, $failures failures"
((failures == 0))
