#!/usr/bin/env bash
# Runs the tests that read the default pack on a copy of dat/ with content added the
# way new work adds it: a system (linked both ways to Quillon), a ship, and a start
# mission and start event named in start.xml with their definition files. Checks of
# the pack must hold named items, properties and whole-pack invariants that such
# additions cannot break; this shows they do.
#   tests/extended_pack.sh [build dir]     (default: build)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
scratch=$(mktemp -d "${TMPDIR:-/tmp}/velk-extended-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
pack="$scratch/dat"
cp -r "$here/dat" "$pack"

# A system off the frontier, with the jump back from Quillon.
cat > "$pack/ssys/thornwake.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<ssys name="Thornwake">
 <general>
  <radius>6000</radius>
  <stars>300</stars>
  <background>default</background>
  <features>Uncharted drift</features>
 </general>
 <pos>
  <x>520</x>
  <y>140</y>
 </pos>
 <jumps>
  <jump target="Quillon">
   <autopos/>
  </jump>
 </jumps>
</ssys>
XML
python3 - "$pack/ssys/quillon.xml" <<'PY'
import sys
p = sys.argv[1]
s = open(p).read()
s = s.replace(" </jumps>", "  <jump target=\"Thornwake\">\n   <autopos/>\n  </jump>\n </jumps>", 1)
open(p, "w").write(s)
PY

# A ship: a courier variant on the Skiff's hull.
sed -e 's/<ship name="Skiff">/<ship name="Skiff Runner">/' "$pack/ships/skiff.xml" > "$pack/ships/skiff_runner.xml"

# A start mission and event, each with its definition file.
mkdir -p "$pack/missions" "$pack/events"
cat > "$pack/missions/first_steps.lua" <<'LUA'
--[[
<?xml version='1.0' encoding='utf8'?>
<mission name="First Steps">
 <flags><unique/></flags>
 <avail><location>None</location><priority>1</priority></avail>
</mission>
--]]
function create()
   misn.finish(false)
end
LUA
cat > "$pack/events/arrival.lua" <<'LUA'
--[[
<?xml version='1.0' encoding='utf8'?>
<event name="Arrival">
 <trigger>none</trigger>
 <flags><unique/></flags>
</event>
--]]
function create()
   evt.finish(false)
end
LUA
python3 - "$pack/start.xml" <<'PY'
import sys
p = sys.argv[1]
s = open(p).read()
# These replace the pack's own start mission and event.
import re
s = re.sub(r"\n *<(mission|event)>[^<]*</(mission|event)>", "", s)
s = s.replace(" </player>", "  <mission>First Steps</mission>\n  <event>Arrival</event>\n </player>", 1)
open(p, "w").write(s)
PY

# A loading step added among the others cannot be made from data: the loading
# checks (e2e_test_loop, e2e_test_catalogue) hold only the first and last frames,
# rising progress and the relative order of the steps they name.
status=0
tests=(unit_test_start e2e_test_universe e2e_test_space e2e_test_loop e2e_test_catalogue e2e_test_gui
       e2e_test_player_autonav e2e_test_land_offers e2e_test_pack_fresh e2e_test_pack_flight)
for t in "${tests[@]}"; do
  echo "== $t on the extended pack"
  if ! (cd "$build/tests" && VELK_TEST_DAT="$pack" ALSOFT_DRIVERS=null LIBGL_ALWAYS_SOFTWARE=1 \
        SDL_AUDIODRIVER=dummy "./$t" --gtest_brief=1); then
    status=1
  fi
done
exit $status
