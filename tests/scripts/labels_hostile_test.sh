#!/usr/bin/env bash
# Label text made to break the document: markup characters, "]]>", control
# characters, bytes that are not UTF-8, right-to-left and combining text in
# the table, and a 10 KB value from a joined CSV. Each document must be
# well-formed UTF-8 XML whose labels read back as the table's text (XML's
# own replacements aside), the same bytes on 1 and 7 threads.
. "$(dirname "$0")/common.sh"
needs xmllint
needs_python
scratch labels-hostile

"$python" - "$out/hostile" <<'PY'
import struct, sys
base = sys.argv[1]
names = [
    "O'Brien & <Sons> \"q\"".encode(),
    b"]]><![CDATA[x]]>",
    b"a\x01b\x1fc\x7fd",
    b"bad \xff\xfe\xc3( end",
    "القاهرة تل אביב".encode(),
    "e\u0301\u0308\u20dd".encode(),
    b" \t ",
]
points = [(i * 100.0, (i % 3) * 40.0) for i in range(len(names))]
content = 20
with open(base + ".shp", "wb") as shp:
    shp.write(struct.pack(">7i", 9994, 0, 0, 0, 0, 0, (100 + len(points) * (8 + content)) // 2))
    shp.write(struct.pack("<2i4d4d", 1000, 1, 0, 0, 600, 80, 0, 0, 0, 0))
    for n, (x, y) in enumerate(points, 1):
        shp.write(struct.pack(">2i", n, content // 2) + struct.pack("<i2d", 1, x, y))
width = 40
with open(base + ".dbf", "wb") as dbf:
    dbf.write(struct.pack("<B3BIHH17xB2x", 3, 124, 1, 1, len(points), 32 + 64 + 1, 1 + width + 4, 0))
    dbf.write(struct.pack("<11sc4xBB14x", b"NAME", b"C", width, 0))
    dbf.write(struct.pack("<11sc4xBB14x", b"ID", b"N", 4, 0))
    dbf.write(b"\r")
    for n, raw in enumerate(names):
        dbf.write(b" " + raw.ljust(width) + str(n + 1).rjust(4).encode())
    dbf.write(b"\x1a")
with open(base + ".cpg", "w") as cpg:
    cpg.write("UTF-8")
with open(base + ".csv", "w", encoding="utf-8") as csv:
    csv.write("ID,NAME\n1,\"" + "<&>\"\"]]>" * 1300 + "\"\n2,short\n")
PY

for threads in 1 7; do
  for run in plain:"" joined:"-join=$out/hostile.csv -joinkey=ID"; do
    name=${run%%:*}
    # shellcheck disable=SC2086
    if ! "$quillmap" -shp="$out/hostile.shp" -svg="$out/$name-$threads.svg" -width=800 -labelfield=NAME \
      -threads=$threads -verbose=1 ${run#*:} >"$out/$name-$threads.out" 2>&1; then
      fail "$name: $(cat "$out/$name-$threads.out")"
      continue
    fi
    xmllint --noout "$out/$name-$threads.svg" 2>"$out/$name.xmllint" || fail "$name: not well-formed: $(head -3 "$out/$name.xmllint")"
  done
done
cmp -s "$out/plain-1.svg" "$out/plain-7.svg" || fail "plain: 1 and 7 threads differ"
cmp -s "$out/joined-1.svg" "$out/joined-7.svg" || fail "joined: 1 and 7 threads differ"
grep -q "^quillmap: labels: 6 placed, 1 without text, 0 too small for their shape, 0 left out by collision" \
  "$out/plain-1.out" || fail "plain: counts: $(grep labels: "$out/plain-1.out")"
# The 10 KB label is wider than the document: left out, the short one placed.
grep -q "^quillmap: labels: 1 placed, 5 without text, 0 too small for their shape, 1 left out by collision" \
  "$out/joined-1.out" || fail "joined: counts: $(grep labels: "$out/joined-1.out")"

"$python" - "$out/plain-1.svg" >"$out/texts" 2>&1 <<'PY' || fail "plain: texts: $(cat "$out/texts")"
import sys
import xml.etree.ElementTree as ET
S = "{http://www.w3.org/2000/svg}"
texts = sorted(t.text for t in ET.parse(sys.argv[1]).getroot().iter(S + "text"))
want = sorted([
    "O'Brien & <Sons> \"q\"",
    "]]><![CDATA[x]]>",
    "a\ufffdb\ufffdc\x7fd",
    "bad \ufffd\ufffd\ufffd( end",
    "القاهرة تل אביב",
    "e\u0301\u0308\u20dd",
])
if texts != want:
    sys.exit("got %r" % texts)
PY
finish
