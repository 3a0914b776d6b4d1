#!/bin/sh
# Times barcode-scan against ZXingReader (-ispure, its fastest mode; its default
# mode aborts on such clean pictures in Debian's build) and zbarimg as whole
# processes with hyperfine: one 1-megapixel BMP holding an EAN-13, and a batch
# of 30 such files in one call. Prints the median times and their ratios.
#
# Usage: bench/compare-cli.sh [build folder]   (default: build)
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
SCAN="$BUILD_DIR/cli/barcode-scan"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

for tool in hyperfine ZXingReader zbarimg zint python3; do
  command -v "$tool" >/dev/null || { echo "compare-cli.sh: $tool is missing (scripts/install-deps bench)" >&2; exit 2; }
done

# A 1000 x 1000 white picture with a zint EAN-13 at 4 pixels a module in its middle.
zint -b EANX -d 400638133393 --notext --scale=2 -o "$WORK/symbol.bmp" >/dev/null
python3 - "$WORK" <<'PY'
import importlib.machinery, os, sys
samples = importlib.machinery.SourceFileLoader("samples", "scripts/make-samples").load_module()
work = sys.argv[1]
symbol = samples.read_bmp(os.path.join(work, "symbol.bmp"))
size = 1000
rows = [[False] * size for _ in range(size)]
top, left = (size - len(symbol)) // 2, (size - len(symbol[0])) // 2
for y, row in enumerate(symbol):
    rows[top + y][left:left + len(row)] = row
for i in range(30):
    samples.write_bmp(os.path.join(work, "ean-%02d.bmp" % i), rows)
PY

ONE="$WORK/ean-00.bmp"
for check in "$SCAN $ONE" "ZXingReader -ispure -format EAN13 $ONE" "zbarimg -q $ONE"; do
  $check | grep -q 4006381333931 || { echo "compare-cli.sh: '$check' did not read the symbol" >&2; exit 1; }
done

hyperfine --warmup 3 --runs 20 --export-json "$WORK/one.json" \
  -n barcode-scan "$SCAN $ONE" \
  -n "ZXingReader -ispure" "ZXingReader -ispure -format EAN13 $ONE" \
  -n zbarimg "zbarimg -q $ONE"
hyperfine --warmup 1 --runs 10 --export-json "$WORK/batch.json" \
  -n barcode-scan "$SCAN $WORK/ean-*.bmp" \
  -n "ZXingReader -ispure" "ZXingReader -ispure -format EAN13 $WORK/ean-*.bmp" \
  -n zbarimg "zbarimg -q $WORK/ean-*.bmp"

python3 - "$WORK" <<'PY'
import json, os, sys
work = sys.argv[1]
print("\nMedian wall times and ratios (barcode-scan / peer; targets: batch <= 0.5 x ZXingReader and <= 0.25 x zbarimg, one file <= 1.5 x ZXingReader):")
for case, label in (("one", "one 1-megapixel BMP"), ("batch", "30 files in one call")):
    medians = {r["command"]: r["median"] for r in json.load(open(os.path.join(work, case + ".json")))["results"]}
    ours = medians["barcode-scan"]
    print(f"  {label}: barcode-scan {ours * 1000:.1f} ms")
    for peer in ("ZXingReader -ispure", "zbarimg"):
        print(f"    {peer:20s} {medians[peer] * 1000:8.1f} ms   ratio {ours / medians[peer]:.3f}")
PY
