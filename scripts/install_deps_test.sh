#!/usr/bin/env bash
# scripts/install-deps asks apt-get for what each purpose needs and no more: the demo does not get
# the fuzzing or benchmark tool chains. apt-get, dpkg-query and sudo are stand-ins here: nothing
# counts as installed, and the packages asked for are recorded, not installed.
set -euo pipefail

install_deps=$(cd "$(dirname "$0")" && pwd)/install-deps
readonly install_deps
sandbox=$(mktemp -d "${TMPDIR:-/tmp}/install-deps-test.XXXXXX")
trap 'rm -rf "$sandbox"' EXIT
mkdir "$sandbox/bin"
printf '#!/bin/sh\nexit 1\n' >"$sandbox/bin/dpkg-query"
# shellcheck disable=SC2016  # the stand-in's own $1 and $@
printf '#!/bin/sh\n[ "$1" = update ] || echo "$@" >>"%s/asked"\n' "$sandbox" >"$sandbox/bin/apt-get"
printf '#!/bin/sh\nexec "$@"\n' >"$sandbox/bin/sudo"
chmod +x "$sandbox/bin/"*

# Each case: the arguments, packages that must be asked for, packages that must not.
cases=(
  "--for demo|g++ gettext libfinal-dev libgtest-dev gnome-keyring xdg-utils qt6-wayland|clang-14 libclang-rt-14-dev libbenchmark-dev tmux lintian dpkg-dev fakeroot weston python3-pyatspi"
  "|g++ libgtest-dev gnome-keyring tmux|clang-14 libclang-rt-14-dev libbenchmark-dev"
  "--for test|g++ libcups2-dev gnome-keyring tmux lintian fakeroot qt6-wayland weston at-spi2-core python3-pyatspi cups-daemon cups-ipp-utils systemd|clang-14 libbenchmark-dev"
  "--for fuzz|g++ clang-14 libclang-rt-14-dev|libbenchmark-dev"
  "--for bench|g++ libbenchmark-dev|clang-14 libclang-rt-14-dev lintian"
  "--for package|g++ lintian dpkg-dev fakeroot jq|clang-14 libbenchmark-dev tmux"
  "--for fuzz --for bench|clang-14 libbenchmark-dev|"
  "--for all|g++ tmux clang-14 libclang-rt-14-dev libbenchmark-dev|"
)

failures=0
for entry in "${cases[@]}"; do
  IFS='|' read -r arguments wanted unwanted <<<"$entry"
  read -r -a args <<<"$arguments"
  rm -f "$sandbox/asked"
  if ! PATH="$sandbox/bin:$PATH" "$install_deps" "${args[@]}" >/dev/null 2>&1; then
    echo "FAIL: install-deps $arguments failed" >&2
    failures=$((failures + 1))
    continue
  fi
  read -r -a asked <<<"$(cat "$sandbox/asked" 2>/dev/null)"
  for package in $wanted; do
    [[ " ${asked[*]} " == *" $package "* ]] ||
      { echo "FAIL: install-deps $arguments does not ask for $package" >&2; failures=$((failures + 1)); }
  done
  for package in $unwanted; do
    [[ " ${asked[*]} " != *" $package "* ]] ||
      { echo "FAIL: install-deps $arguments asks for $package" >&2; failures=$((failures + 1)); }
  done
  duplicates=$(printf '%s\n' "${asked[@]}" | sort | uniq -d | tr '\n' ' ')
  [[ -z "$duplicates" ]] ||
    { echo "FAIL: install-deps $arguments asks twice for $duplicates" >&2; failures=$((failures + 1)); }
done

# scripts/package tells the user to run install-deps --for package when one of its tools is
# missing: each tool must then come from a package that purpose asks for (or from an essential
# one, which every system has). Tools not installed here cannot be traced to a package: skipped.
rm -f "$sandbox/asked"
PATH="$sandbox/bin:$PATH" "$install_deps" --for package >/dev/null 2>&1
read -r -a asked <<<"$(cat "$sandbox/asked" 2>/dev/null)"
tools=$(sed -n 's/^for tool in \(.*\); do$/\1/p' "$(dirname "$install_deps")/package")
[[ -n "$tools" ]] || { echo "FAIL: no list of tools found in scripts/package" >&2; failures=$((failures + 1)); }
for tool in $tools; do
  path=$(command -v "$tool") || { echo "skipped: $tool is not installed here"; continue; }
  owner=$(dpkg-query -S "$(realpath "$path")" 2>/dev/null | head -1 | cut -d: -f1) ||
    owner=$(dpkg-query -S "$path" 2>/dev/null | head -1 | cut -d: -f1) || true
  [[ -n "$owner" ]] || { echo "skipped: no package owns $path"; continue; }
  essential=$(dpkg-query -W -f='${Essential}' "$owner" 2>/dev/null || true)
  [[ "$essential" == yes || " ${asked[*]} " == *" $owner "* ]] ||
    { echo "FAIL: scripts/package needs $tool (package $owner), which install-deps --for package does not install" >&2; failures=$((failures + 1)); }
done

echo "${#cases[@]} cases, $failures failures"
((failures == 0))
