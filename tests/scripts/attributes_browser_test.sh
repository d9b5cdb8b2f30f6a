#!/usr/bin/env bash
# The attributes as a web page's script sees them: documents converted with
# -idfield, -datafields, -titlefield and -classfield are placed in an XHTML
# page, and headless Chromium reads every element's id, class, dataset and
# <title> back. They must equal what an XML parser (Python's) reads from the
# document, element for element, and the table's values must be there: the
# names of sf_nc, and in a small table of its own, text made to break out of
# the markup.
. "$(dirname "$0")/common.sh"
# shellcheck source=chromium.sh
. "$here/chromium.sh"
needs "$chromium"
needs_python
scratch attr-browser

# Three points whose names hold quotes, markup and non-ASCII text, in a
# table of code page 1252 (language driver 0x03).
"$python" - "$out/hostile" <<'PY'
import struct, sys
base = sys.argv[1]
points = [(0.0, 0.0), (10.0, 5.0), (20.0, 10.0)]
names = ["O'Brien & <Sons>", "\"/><script>alert(1)</script>", "Zo\xeb \u20ac".encode("cp1252")]
content = 20
with open(base + ".shp", "wb") as shp:
    shp.write(struct.pack(">7i", 9994, 0, 0, 0, 0, 0, (100 + len(points) * (8 + content)) // 2))
    shp.write(struct.pack("<2i4d4d", 1000, 1, 0, 0, 20, 10, 0, 0, 0, 0))
    for n, (x, y) in enumerate(points, 1):
        shp.write(struct.pack(">2i", n, content // 2) + struct.pack("<i2d", 1, x, y))
with open(base + ".dbf", "wb") as dbf:
    dbf.write(struct.pack("<B3BIHH17xB2x", 3, 124, 1, 1, len(points), 32 + 64 + 1, 1 + 30 + 4, 3))
    dbf.write(struct.pack("<11sc4xBB14x", b"NAME", b"C", 30, 0))
    dbf.write(struct.pack("<11sc4xBB14x", b"KIND", b"C", 4, 0))
    dbf.write(b"\r")
    for n, name in enumerate(names):
        raw = name if isinstance(name, bytes) else name.encode("ascii")
        dbf.write(b" " + raw.ljust(30) + [b"a b", b"A.B", b"x"][n].ljust(4))
    dbf.write(b"\x1a")
PY

# name shp options
cases=(
  "sf_nc|$data/real/sf_nc/sf_nc.shp|-idfield=FIPS -idprefix=c -datafields=NAME,BIR74 -titlefield=NAME -classfield=SID74"
  "hostile|$out/hostile.shp|-idfield=NAME -datafields=* -titlefield=NAME -classfield=KIND"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name shp options <<<"$entry"
  svg="$out/$name.svg"
  # shellcheck disable=SC2086
  if ! "$quillmap" -shp="$shp" -svg="$svg" -width=300 $options >"$out/$name.out" 2>&1; then
    echo "FAIL $name: conversion: $(cat "$out/$name.out")"; failed=1; continue
  fi
  # The document goes into the page as it is, after its XML declaration.
  {
    printf '%s\n' '<?xml version="1.0" encoding="UTF-8"?>' \
      '<html xmlns="http://www.w3.org/1999/xhtml"><head><title>t</title></head><body>'
    tail -n +2 "$svg"
    printf '%s\n' '<pre id="result"></pre><script><![CDATA[' \
      'const lines = [];' \
      'for (const e of document.querySelectorAll("svg > g > *")) {' \
      '  const t = e.querySelector(":scope > title");' \
      '  const data = Object.keys(e.dataset).sort().map(k => k + "=" + e.dataset[k]);' \
      '  lines.push(JSON.stringify([e.localName, e.id, e.getAttribute("class") || "",' \
      '    data, t ? t.textContent : null]));' \
      '}' \
      'document.getElementById("result").textContent = lines.join("\n");' \
      ']]></script></body></html>'
  } >"$out/$name.xhtml"
  profile="$out/profile-$name"
  mkdir "$profile"
  HOME="$profile" timeout 120 "$chromium" --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --user-data-dir="$profile" "${chromium_sandbox[@]}" --dump-dom "file://$out/$name.xhtml" \
    </dev/null >"$out/$name.dom" 2>"$out/$name.chromium"
  "$python" - "$svg" "$out/$name.dom" "$name" >"$out/$name.result" 2>&1 <<'PY'
import html, json, re, sys
import xml.etree.ElementTree as ET
svg, dom, name = sys.argv[1:4]
S = "{http://www.w3.org/2000/svg}"
expected = []
for e in ET.parse(svg).getroot().find(S + "g"):
    t = e.find(S + "title")
    # dataset's keys: data-a-b reads as aB.
    keys = {re.sub(r"-([a-z])", lambda m: m.group(1).upper(), k[5:]): v
            for k, v in e.attrib.items() if k.startswith("data-")}
    expected.append([e.tag[len(S):], e.get("id", ""), e.get("class", ""),
                     sorted(k + "=" + v for k, v in keys.items()), t.text if t is not None else None])
m = re.search(r'<pre id="result">(.*?)</pre>', open(dom, encoding="utf-8").read(), re.S)
if not m:
    sys.exit("no result in the page Chromium shows")
seen = [json.loads(line) for line in html.unescape(m.group(1)).split("\n") if line]
if seen != expected:
    for a, b in zip(seen, expected):
        if a != b:
            sys.exit("Chromium reads %r, the document holds %r" % (a, b))
    sys.exit("Chromium reads %d elements, the document holds %d" % (len(seen), len(expected)))
want = {
    "sf_nc": [["path", "c37009", "sid74-1", ["bir74=1091", "name=Ashe"], "Ashe"]],
    "hostile": [
        ["circle", "O'Brien & <Sons>", "kind-a_b", ["kind=a b", "name=O'Brien & <Sons>"],
         "O'Brien & <Sons>"],
        ["circle", "\"/><script>alert(1)</script>", "kind-a_b",
         ["kind=A.B", "name=\"/><script>alert(1)</script>"], "\"/><script>alert(1)</script>"],
        ["circle", "Zo\u00eb \u20ac", "kind-x", ["kind=x", "name=Zo\u00eb \u20ac"], "Zo\u00eb \u20ac"],
    ],
}[name]
if seen[:len(want)] != want:
    sys.exit("the first elements read %r, not %r" % (seen[:len(want)], want))
print("%d elements read back alike" % len(seen))
PY
  if [ $? = 0 ]; then
    echo "ok   $name: $(cat "$out/$name.result")"
  else
    echo "FAIL $name: $(cat "$out/$name.result") $(tail -2 "$out/$name.chromium")"; failed=1
  fi
done
exit $failed
