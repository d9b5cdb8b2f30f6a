#!/usr/bin/env bash
# Quantile, equal-interval and natural breaks of real number fields against
# numpy and a plain Fisher-Jenks programme (breaks_oracle.py says how).
. "$(dirname "$0")/common.sh"
needs ogr2ogr
needs_python numpy
tool=$(dirname "$quillmap")/classify_field
exec "$python" "$here/breaks_oracle.py" "$tool" "$data"
