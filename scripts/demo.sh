#!/usr/bin/env bash
# A short demonstration of bibliant in a temporary folder (until the window program exists).
set -euo pipefail
bibliant=${1:-build/cli/bibliant}
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
export BIBLIANT_CONFIG_DIR="$demo/config" BIBLIANT_USER_DIR="$demo/user"

run() { echo "\$ bibliant $*"; "$bibliant" "$@"; echo; }

run --version
run text title-case "the role of DNA in heart failure"
run text authors "Smith J, Jones AB and Brown C"
run record new --kind article \
  --field "Title=effects of mcdonald diet on mice" \
  --field "Authors=Shahtalebi MA; Gyeke, MDP" \
  --field "Journal=Br J Surg 1995; 82(3): 345-51"
run --json record new --kind book --field "Title=clinical epidemiology" \
  --field "Authors=Sackett DL" --field "Edition=2nd ed., xii, 345 p. ; 24 cm" \
  --field "Publisher=Boston: Little, Brown 1991"
run config set LAST_TYPE_ADDED 32828
run config list
echo "Try: $bibliant --help"
