#!/usr/bin/env bash
# Quantile, equal-interval and natural breaks of real number fields against
# numpy and a plain Fisher-Jenks programme (breaks_oracle.py says how).
set -u
quillmap=$1
data=$2
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
command -v ogr2ogr >/dev/null || { echo "skipped: ogr2ogr is not installed"; exit 77; }
"$python" -c 'import numpy' 2>/dev/null || { echo "skipped: $python lacks numpy"; exit 77; }
tool=$(dirname "$quillmap")/classify_field
exec "$python" "$here/breaks_oracle.py" "$tool" "$data"
