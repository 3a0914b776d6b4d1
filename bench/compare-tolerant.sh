#!/bin/sh
# Times `barcode-scan --tolerant -j 1` against ZXingReader on the real
# pictures, in one batch call each on one core, for EAN-13 and for Code 39: the time per file, its ratio
# to ZXingReader's (goal: at most 0.5), and how many pictures each reads
# correctly. The corpus is a folder of folders of pictures beside their
# expected texts (scripts/corpus describes it).
#
# Usage: bench/compare-tolerant.sh [build folder] [corpus]
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
CORPUS=${2:-../shared/real-pictures}
SCAN="$BUILD_DIR/cli/barcode-scan"
[ -d "$CORPUS" ] || { echo "compare-tolerant.sh: no corpus at $CORPUS: skipped"; exit 0; }
for tool in hyperfine ZXingReader python3; do
  command -v "$tool" >/dev/null || { echo "compare-tolerant.sh: $tool is missing (scripts/install-deps bench)" >&2; exit 2; }
done

python3 - "$SCAN" "$CORPUS" <<'PY'
import json, os, re, statistics, subprocess, sys, tempfile

scan, corpus = sys.argv[1], sys.argv[2]
pictures = {"jan": [], "code39": []}
for folder in sorted(os.listdir(corpus)):
    path = os.path.join(corpus, folder)
    if not os.path.isdir(path):
        continue
    for name in sorted(os.listdir(path)):
        if name.lower().endswith((".png", ".jpg", ".jpeg", ".bmp", ".gif")):
            kind = "code39" if re.search("code-?39", (folder + "/" + name).lower()) else "jan"
            pictures[kind].append(os.path.join(path, name))

def expected(picture):
    with open(os.path.splitext(picture)[0] + ".txt", encoding="utf-8") as text:
        return text.read().strip()

def ours_read(files, symbology):
    out = subprocess.run([scan, "--tolerant", "--json", "-s", symbology, *files],
                         capture_output=True, text=True).stdout
    read = {}
    for line in out.splitlines():
        record = json.loads(line)
        symbols = record.get("symbols") or [record] if record["ok"] else []
        # A JAN text's add-on follows a space; the expected texts hold none.
        read[record["file"]] = [symbol.get("text", "").strip().split(" ")[0]
                                if symbology != "code39" else symbol.get("text", "").strip()
                                for symbol in symbols]
    return sum(1 for f in files if expected(f) in read.get(f, []))

def zxing_read(files, form):
    out = subprocess.run(["ZXingReader", "-format", form, *files], capture_output=True, text=True).stdout
    read, current = {}, None
    for line in out.splitlines():
        if line.startswith("File:"):
            current = line.split(":", 1)[1].strip()
        match = re.match(r'Text:\s+"(.*)"$', line)
        if match and current:
            read.setdefault(current, match.group(1).strip())
    if len(files) == 1 and not read and current is None:
        for line in out.splitlines():
            match = re.match(r'Text:\s+"(.*)"$', line)
            if match:
                read[files[0]] = match.group(1).strip()
    return sum(1 for f in files if read.get(f) == expected(f))

# The machine's speed drifts over seconds: the two programs are timed in turn,
# a few runs of each at a time over many rounds, so that both meet the same
# drift, and the medians of all rounds are compared. Each is also timed with
# no file, to tell its start-up from its time per file.
ROUNDS = 10

def medians(commands, work, name):
    times = {label: [] for label in commands}
    for round in range(ROUNDS):
        report = os.path.join(work, f"{name}-{round}.json")
        arguments = ["hyperfine", "-N", "-i", "--warmup", "1", "--runs", "3", "--export-json", report]
        for label, command in commands.items():
            arguments += ["-n", label, command]
        subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for result in json.load(open(report))["results"]:
            times[result["command"]] += result["times"]
    return {label: statistics.median(values) for label, values in times.items()}

print("\nTolerant barcode-scan against ZXingReader, one batch call each "
      "(goal: at most 0.5 x ZXingReader's time per file, at least as many read):")
with tempfile.TemporaryDirectory() as work:
    # The same symbology as ZXingReader is asked for: EAN-13 alone, not JAN's family.
    for kind, symbology, form in (("jan", "ean13", "EAN13"), ("code39", "code39", "Code39")):
        files = pictures[kind]
        if not files:
            continue
        # On one core, as ZXingReader reads.
        ours_command = " ".join([scan, "--tolerant", "-j", "1", "-s", symbology])
        peer_command = " ".join(["ZXingReader", "-format", form])
        timed = medians({"ours": ours_command + " " + " ".join(files),
                         "peer": peer_command + " " + " ".join(files),
                         "ours-start": ours_command, "peer-start": "ZXingReader"}, work, symbology)
        ours, peer = timed["ours"] / len(files), timed["peer"] / len(files)
        ours_each = (timed["ours"] - timed["ours-start"]) / len(files)
        peer_each = (timed["peer"] - timed["peer-start"]) / len(files)
        print(f"  {form:7s} {len(files):3d} files: barcode-scan {ours * 1000:6.2f} ms a file, "
              f"read {ours_read(files, symbology):3d}; ZXingReader {peer * 1000:6.2f} ms a file, "
              f"read {zxing_read(files, form):3d}; ratio {ours / peer:.2f}")
        print(f"  {'':7s} {'':3s}        start-up: barcode-scan {timed['ours-start'] * 1000:.1f} ms, "
              f"ZXingReader {timed['peer-start'] * 1000:.1f} ms; after it, a file: "
              f"{ours_each * 1000:.2f} ms against {peer_each * 1000:.2f} ms, "
              f"ratio {ours_each / peer_each:.2f}")
PY
