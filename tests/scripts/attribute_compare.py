#!/usr/bin/python3
"""Compares the attributes a converted document carries with GDAL's reading
of the same table.

    attribute_compare.py SHP SVG CSV FULL_CSV ID_FIELD TITLE_FIELD

SVG was converted with -idfield=ID_FIELD -datafields=* -titlefield=TITLE_FIELD
(either field may be "-" for none); CSV is `ogr2ogr -f CSV` of SHP and
FULL_CSV the same with -unsetFieldWidth. A number must equal GDAL's text in
one of the two: with the field's declared decimals or with 15 digits. The n-th
element of the style group must belong to the n-th record that has a
drawable shape, and carry every value GDAL reads from that record's row,
after the same normalisation (numbers as plain decimals, dates as
YYYY-MM-DD), under data-NAME; a value GDAL reads as null has no attribute.
Prints one line of figures, the mismatches counted; exits 1 with the first
of them.
"""
import csv
import decimal
import re
import struct
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"
DRAWABLE = {1, 3, 5, 8, 11, 13, 15, 18, 21, 23, 25, 28}


def drawable_positions(shp):
    data = open(shp, "rb").read()
    end = min(len(data), struct.unpack(">i", data[24:28])[0] * 2)
    at, position, positions = 100, 0, []
    while at + 12 <= end:
        words = struct.unpack(">i", data[at + 4:at + 8])[0]
        if struct.unpack("<i", data[at + 8:at + 12])[0] in DRAWABLE:
            positions.append(position)
        at += 8 + 2 * words
        position += 1
    return positions


def table_fields(dbf):
    data = open(dbf, "rb").read()
    header = struct.unpack("<H", data[8:10])[0]
    fields = []
    at = 32
    while at + 32 <= header and data[at] != 0x0D:
        fields.append((data[at:at + 11].split(b"\0")[0].decode("latin-1"), chr(data[at + 11])))
        at += 32
    return fields


def number(text):
    try:
        value = decimal.Decimal(text.strip())
    except decimal.InvalidOperation:
        return None
    if not value.is_finite():
        return None
    text = format(value, "f")
    if "." in text:
        text = text.rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


def normalised(kind, text):
    if text == "":
        return None
    if kind in "NF":
        return number(text)
    if kind == "D":
        return text.replace("/", "-")
    if kind == "L":
        return {"T": "true", "1": "true", "F": "false", "0": "false"}.get(text[:1].upper())
    return text.strip() or None


def data_name(field):
    return "data-" + re.sub(r"[^a-z0-9_-]", "_", field.lower())


def main():
    shp, svg, table, full_table, id_field, title_field = sys.argv[1:7]
    fields = [f for f in table_fields(shp[:-4] + ".dbf") if f[1] in "CNFDL"]
    rows = list(csv.DictReader(open(table, encoding="utf-8", newline="")))
    full_rows = list(csv.DictReader(open(full_table, encoding="utf-8", newline="")))
    group = ET.parse(svg).getroot().find(SVG + "g")
    elements = list(group) if group is not None else []
    positions = drawable_positions(shp)
    problems = []
    if len(elements) != len(positions):
        problems.append("%d elements for %d drawable records" % (len(elements), len(positions)))
    # A repeated id stays with the first row that has it.
    first_ids, seen = {}, set()
    for position, row in enumerate(rows if id_field != "-" else []):
        value = normalised(dict(fields)[id_field], row[id_field])
        if value is not None and value not in seen:
            first_ids[position] = value
            seen.add(value)
    values = compared = ids = titles = fuller = 0
    for element, position in zip(elements, positions):
        row = rows[position] if position < len(rows) else None
        where = "record %d" % (position + 1)
        for name, kind in fields:
            want = normalised(kind, row[name]) if row is not None else None
            have = element.get(data_name(name))
            if have != want and row is not None:
                full = normalised(kind, full_rows[position][name])
                if have == full:
                    want = full
                    fuller += 1
            if have != want:
                problems.append("%s %s: ours %r, GDAL %r" % (where, name, have, want))
            values += want is not None
            compared += 1
        want_id = first_ids.get(position)
        have_id = element.get("id")
        if have_id != want_id:
            problems.append("%s id: ours %r, GDAL %r" % (where, have_id, want_id))
        ids += have_id is not None
        if title_field != "-":
            want = normalised(dict(fields)[title_field], row[title_field]) if row else None
            title = element.find(SVG + "title")
            have = title.text if title is not None else None
            if have != want:
                problems.append("%s title: ours %r, GDAL %r" % (where, have, want))
            titles += have is not None
    print("%d elements, %d records with rows in GDAL, %d fields, %d values compared (%d not null, %d of"
          " them at 15 digits), %d ids, %d titles; %d mismatches"
          % (len(elements), len(rows), len(fields), compared, values, fuller, ids, titles, len(problems)))
    if problems:
        print("\n".join(problems[:10]))
        sys.exit(1)


main()
