#!/bin/sh
# Times barcode-scan --tolerant on a batch of 200 photograph-sized pictures
# (1,600 x 1,200 JPEGs of EAN-13 labels, blurred, grey and noisy) with -j 2
# against -j 1 in one call each, and against xargs -P 2 running one call a
# file. Prints the medians and the throughput ratios (goal for -j 2 against
# -j 1 on a 2-core machine: at least 1.8).
#
# Usage: bench/compare-jobs.sh [build folder]   (default: build)
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
SCAN="$(pwd)/$BUILD_DIR/cli/barcode-scan"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

for tool in hyperfine zint convert python3 xargs; do
  command -v "$tool" >/dev/null || { echo "compare-jobs.sh: $tool is missing (scripts/install-deps bench)" >&2; exit 2; }
done

# Eight different labels, each copied 25 times.
for i in 0 1 2 3 4 5 6 7; do
  zint -b EANX -d "49012345678$i" --scale=3 -o "$WORK/symbol-$i.png" >/dev/null
  convert -size 1600x1200 "xc:gray(80%)" \( "$WORK/symbol-$i.png" -resize 130% \) \
    -gravity center -geometry "+$((i * 37 - 130))+$((i * 23 - 80))" -composite \
    -rotate "$i" -gravity center -crop 1600x1200+0+0 +repage \
    -gaussian-blur 0x1.2 -attenuate 0.4 +noise Gaussian -quality 85 "$WORK/label-$i.jpg"
  for copy in $(seq -w 1 25); do cp "$WORK/label-$i.jpg" "$WORK/photo-$i-$copy.jpg"; done
done
rm "$WORK"/label-*.jpg "$WORK"/symbol-*.png
COUNT=$(ls "$WORK"/photo-*.jpg | wc -l)
READ=$("$SCAN" -j 2 --tolerant "$WORK"/photo-*.jpg | grep -c ': 49012345678' || true)
echo "compare-jobs.sh: $COUNT pictures, $READ read"

cd "$WORK"
hyperfine --warmup 1 --runs 5 --export-json jobs.json \
  -n "jobs 1" "$SCAN -j 1 --tolerant photo-*.jpg" \
  -n "jobs 2" "$SCAN -j 2 --tolerant photo-*.jpg" \
  -n "xargs -P 2" "ls photo-*.jpg | xargs -P 2 -n 1 $SCAN -j 1 --tolerant"

python3 - "$COUNT" <<'PY'
import json, sys
count = int(sys.argv[1])
median = {r["command"]: r["median"] for r in json.load(open("jobs.json"))["results"]}
print("\nMedian per batch of %d (in one run on this machine):" % count)
for name, seconds in median.items():
    print("  %-11s %7.3f s  %6.2f ms a file" % (name, seconds, 1000 * seconds / count))
print("  throughput -j 2 / -j 1       = %.2f  (goal >= 1.8)" % (median["jobs 1"] / median["jobs 2"]))
print("  throughput -j 2 / xargs -P 2 = %.2f" % (median["xargs -P 2"] / median["jobs 2"]))
PY
