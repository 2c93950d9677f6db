#!/usr/bin/env bash
# Each script with arguments it does not know must refuse them, naming the argument, with its
# usage and exit status 2; with --help it shows the usage and exits 0. Neither may do any of its
# work: every command the scripts could start (apt-get, cmake, ...) is a stand-in here that
# records that it ran and fails.
set -euo pipefail

scripts_dir=$(cd "$(dirname "$0")" && pwd)
readonly scripts_dir
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/arguments-test.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir "$sandbox/bin"
for command in apt-get sudo dpkg-query cmake ctest openssl dbus-daemon dbus-send \
  gnome-keyring-daemon clang++-14 tmux; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/ran"\nexit 97\n' "$command" "$sandbox" \
    >"$sandbox/bin/$command"
  chmod +x "$sandbox/bin/$command"
done

# Each case: the script, its arguments, the exit status, a text its output must hold.
cases=(
  "test|-x|2|unknown argument '-x'"
  "test|build|2|unknown argument 'build'"
  "test|--help extra|2|unknown argument 'extra'"
  "test-sanitizers|--bogus|2|unknown argument '--bogus'"
  "demo|--port 1|2|unknown argument '--port'"
  "install-deps|--bogus|2|unknown argument '--bogus'"
  "install-deps|--for|2|--for needs a purpose"
  "install-deps|--for nothing|2|no purpose named 'nothing'"
  "install-deps|--for demo extra|2|unknown argument 'extra'"
  "install-deps|--help --bogus|2|unknown argument '--bogus'"
  "dev-pki||2|no folder named"
  "dev-pki|-x|2|unknown argument '-x'"
  "dev-pki|one two|2|unknown argument 'two'"
  "fuzz|ten|2|unknown argument 'ten'"
  "fuzz|10 20|2|unknown argument '20'"
  "bench|exit-check fast|2|unknown argument 'fast'"
  "bench|-h fast|2|unknown argument 'fast'"
  "private-keychain|--bogus|2|unknown argument '--bogus'"
  "private-keychain|start one two|2|unknown argument 'two'"
  "private-keychain|stop|2|stop needs the folder"
  "private-keychain||2|no sub-command named"
)
for script in test test-sanitizers demo install-deps dev-pki fuzz bench private-keychain; do
  cases+=("$script|--help|0|Usage:" "$script|-h|0|Usage:")
done

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
for entry in "${cases[@]}"; do
  IFS='|' read -r script arguments expected_status expected_text <<<"$entry"
  read -r -a args <<<"$arguments"
  rm -f "$sandbox/ran"
  status=0
  output=$(PATH="$sandbox/bin:$PATH" timeout 20 "$scripts_dir/$script" "${args[@]}" 2>&1 </dev/null) ||
    status=$?
  label="scripts/$script $arguments"
  [[ "$status" == "$expected_status" ]] || fail "$label: exit status $status, not $expected_status"
  [[ "$output" == *"$expected_text"* ]] || fail "$label: no \"$expected_text\" in: $output"
  [[ "$output" == *"Usage:"* ]] || fail "$label: no usage in: $output"
  [[ ! -e "$sandbox/ran" ]] || fail "$label: it went on to run: $(tr '\n' ';' <"$sandbox/ran")"
done
echo "${#cases[@]} cases, $failures failed"
((failures == 0))
