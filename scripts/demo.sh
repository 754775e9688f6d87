#!/usr/bin/env bash
# A short demonstration of bibliant in a temporary folder: what `make run` shows when there is
# no display for the window program.
set -euo pipefail
bibliant=${1:-build/cli/bibliant}
echo "No display (\$DISPLAY, \$WAYLAND_DISPLAY) for the window program r_vellox; this is how to"
echo "use the command-line front end bibliant."
echo
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
export BIBLIANT_CONFIG_DIR="$demo/config" BIBLIANT_USER_DIR="$demo/user"
library="$demo/Demo.library"

run() { echo "\$ bibliant $*"; "$bibliant" "$@"; echo; }

run --version
run text title-case "the role of DNA in heart failure"
run text authors "Smith J, Jones AB and Brown C"
run library create "$library"
first=$("$bibliant" --library "$library" add --kind article \
  --field "Title=effects of mcdonald diet on mice" \
  --field "Authors=Shahtalebi MA; Gyeke, MDP" \
  --field "Journal=J Biol Chem 1995; 270(3): 345-51")
second=$("$bibliant" --library "$library" add --kind book --field "Title=clinical epidemiology" \
  --field "Authors=Sackett DL, Haynes RB" --field "Edition=2nd ed., xii, 345 p. ; 24 cm" \
  --field "Publisher=Boston: Little, Brown 1991")
echo "added $first and $second"; echo
run --library "$library" list
run --library "$library" show "$first"
run --library "$library" format --style APA
run --library "$library" cite --style APA "$first" "$second"
run --library "$library" format --style Vancouver
run --library "$library" cite --style Vancouver "$second"
run --library "$library" library stats
run --library "$library" hot-terms
shared="$(dirname "$0")/../../shared/corpus"
if [ -f "$shared/medline/biopython_pubmed_result2.txt" ]; then
  run --library "$library" import --source Medlars "$shared/medline/biopython_pubmed_result2.txt"
  run --library "$library" library stats
fi
echo "Try: $bibliant --help"
