#!/usr/bin/env bash
# The runner of the command-line tables fails a case for each step that
# does not hold: a table whose every case but the last is wrong in one
# step must be reported case by case, the last one ok, with status 1. A
# runner that passed a step unchecked would pass every table.
. "$(dirname "$0")/common.sh"
shp="$data/real/postgis_polygon/postgis_polygon.shp"
needs_files "$shp"
scratch cli-cases
cat >"$out/wrong.cases" <<'TABLE'
let shp SHP
case status
run -shp={shp} -svg={out}/a.svg
status 1
case stdout
run -shp={shp} -svg={out}/a.svg
stdout Conver shp to svg failed.
case stdout-empty
run -shp={shp} -svg={out}/a.svg
stdout
case stderr-empty
run -shp={shp} -svg={out}/a.svg -widht=3
stderr
case stderr-lines
run -shp={shp} -svg={out}/a.svg -widht=3
stderr quillmap: warning: unknown option -widht; did you mean -width?
stderr more
case has
run -shp={shp} -svg={out}/a.svg
has a.svg ^<svg width="801"
case count
run -shp={shp} -svg={out}/a.svg
count count.out ^ 2
case line
run
status 2
line line.out 1 Quillmap Version: 0.1
case line-last
run
status 2
line line-last.out $ nothing
case starts
run -shp={shp} -svg={out}/a.svg
starts a.svg <?xmk
case ends
run -shp={shp} -svg={out}/a.svg
ends a.svg </g></svh>
case same
run -shp={shp} -svg={out}/b.svg -width=300
same a.svg b.svg
case no
run -shp={shp} -svg={out}/a.svg
no a.svg
case no-run
status 0
case status-unsaid
run
case size
run -shp={shp} -svg={out}/c.svg -width=300 -verbose=1
has size.err ^quillmap: output: {size:a.svg} bytes
case right
run -shp={shp} -svg={out}/d.svg -width=300 -verbose=1
status 0
stdout Conver shp to svg successful.
has right.err ^quillmap: output: {size:d.svg} bytes
line right.out $ Conver shp to svg successful.
starts d.svg <?xml
same d.svg c.svg
no e.svg
TABLE
sed -i "s|SHP|$shp|" "$out/wrong.cases"
bash "$here/cli_cases.sh" "$quillmap" "$data" "$out/wrong.cases" >"$out/report" 2>&1
status=$?
[ "$status" = 1 ] || fail "the runner's status: $status"
for name in $(sed -n 's/^case //p' "$out/wrong.cases"); do
  if [ "$name" = right ]; then
    grep -qx "ok   right" "$out/report" || fail "right: $(grep -m1 "^FAIL right" "$out/report")"
  else
    grep -q "^FAIL $name: " "$out/report" || fail "$name: not reported as failed"
    grep -qx "ok   $name" "$out/report" && fail "$name: reported ok as well"
  fi
done
finish
