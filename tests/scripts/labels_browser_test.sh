#!/usr/bin/env bash
# Labels as headless Chromium lays them out, with DejaVu Sans installed: the
# world in Equal Earth at 1000 px (countries and cities) and North Carolina
# at 800 px, as the README draws them. Every <text>'s getBBox(), through its
# transform: no two overlap, each lies inside the view box, a polygon's
# label has its anchor in its own polygon (the path whose id is its text),
# a point's label keeps off every circle, and the box the program measured
# (DejaVu Sans's advances, read here from the font file) holds the
# browser's within 1 px. Then a greedy placement of this script's own,
# with the browser's boxes, may place at most 10 % more labels than the
# program: its boxes are not too pessimistic. The closing note gives the
# labels placed against the records.
. "$(dirname "$0")/common.sh"
# shellcheck source=chromium.sh
. "$here/chromium.sh"
needs "$chromium"
needs_python
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
needs_files "$font" "$data/real/sf_nc/sf_nc.shp" "$here/../../examples/world/world.shp"
scratch labels-browser; [ -n "${KEEP:-}" ] && trap - EXIT
examples="$here/../../examples"

maps=(
  "world|-width=1000 -proj=equalearth -layer=countries -shp=$examples/world/world -fillcolor=#eeeeee -strokecolor=#999999 -strokewidth=0.5 -labelfield=name_long -labelsize=10 -idfield=name_long -titlefield=name_long -layer=cities -shp=$examples/cities/cities -radius=2 -fillcolor=#222222 -labelfield=name -labelsize=8 -titlefield=name"
  "nc|-width=800 -shp=$data/real/sf_nc/sf_nc -labelfield=NAME -labelsize=8 -idfield=NAME -titlefield=NAME"
)
notes=()
for entry in "${maps[@]}"; do
  IFS='|' read -r name options <<<"$entry"
  svg="$out/$name.svg"
  # shellcheck disable=SC2086
  if ! "$quillmap" -svg="$svg" -verbose=1 $options >"$out/$name.out" 2>&1; then
    fail "$name: conversion: $(cat "$out/$name.out")"; continue
  fi
  {
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
      '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>t</title></head><body style="margin:0">'
    tail -n +2 "$svg"
    cat <<'JS'
<pre id="result"></pre><script><![CDATA[
const svg = document.querySelector("svg");
const toSvg = svg.getScreenCTM().inverse();
const out = {texts: [], circles: [], measured: {}};
for (const t of document.querySelectorAll("g.labels > text")) {
  const b = t.getBBox();
  const m = toSvg.multiply(t.getScreenCTM());
  const corners = [[b.x, b.y], [b.x + b.width, b.y], [b.x, b.y + b.height], [b.x + b.width, b.y + b.height]]
    .map(([x, y]) => new DOMPoint(x, y).matrixTransform(m));
  const layer = t.parentNode.id === "labels" ? svg.querySelector("g:not(.labels)")
    : document.getElementById(t.parentNode.id.replace(/-labels$/, ""));
  const path = layer.querySelector('path[id="' + CSS.escape(t.textContent) + '"]');
  const anchor = new DOMPoint(b.x + b.width / 2, b.y + b.height / 2);
  out.texts.push({group: t.parentNode.id, text: t.textContent, x: +t.getAttribute("x"), y: +t.getAttribute("y"),
    size: +getComputedStyle(t).fontSize.replace("px", ""), bbox: [b.x, b.y, b.width, b.height],
    box: [Math.min(...corners.map(p => p.x)), Math.min(...corners.map(p => p.y)),
          Math.max(...corners.map(p => p.x)), Math.max(...corners.map(p => p.y))],
    polygon: path ? path.isPointInFill(anchor) : null});
}
for (const c of document.querySelectorAll("circle")) {
  out.circles.push([+c.getAttribute("cx"), +c.getAttribute("cy"), +c.getAttribute("r")]);
}
// The browser's box of every record's text, at its layer's size, for the greedy.
for (const g of document.querySelectorAll("g.labels")) {
  const sizes = {};
  const probe = document.createElementNS("http://www.w3.org/2000/svg", "text");
  g.appendChild(probe);
  const layer = g.id === "labels" ? svg.querySelector("g:not(.labels)") : document.getElementById(g.id.replace(/-labels$/, ""));
  for (const title of layer.querySelectorAll("title")) {
    probe.textContent = title.textContent;
    const b = probe.getBBox();
    sizes[title.textContent] = [b.width, b.height, -b.y];
  }
  probe.remove();
  out.measured[g.id] = sizes;
}
document.getElementById("result").textContent = JSON.stringify(out);
]]></script></body></html>
JS
  } >"$out/$name.xhtml"
  mkdir -p "$out/profile-$name"
  HOME="$out/profile-$name" timeout 120 "$chromium" --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$out/profile-$name" "${chromium_sandbox[@]}" --dump-dom "file://$out/$name.xhtml" \
    </dev/null >"$out/$name.dom" 2>"$out/$name.chromium"
  if ! "$python" "$here/labels_browser_check.py" "$svg" "$out/$name.dom" "$font" "$here/../../tools" \
    >"$out/$name.result" 2>&1; then
    fail "$name: $(cat "$out/$name.result")"
    continue
  fi
  notes+=("$name: $(tail -1 "$out/$name.result")")
done
for note in "${notes[@]}"; do echo "$note"; done
finish
