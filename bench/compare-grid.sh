#!/bin/sh
# Reads zint symbols made badly with ImageMagick with tolerant barcode-scan,
# ZXingReader and zbarimg, and prints, for each kind of damage, how many of the
# pictures each reads whole and how many it reads wrong. Each kind holds 40
# pictures: 20 random symbols at 3 and 4 pixels a module (two symbols a
# picture where the kind says so, every text to be read). Pictures without a
# symbol (noise, gradients, text, stripes) count only what is read from them.
# The same seed makes the same pictures on every run.
#
# Usage: bench/compare-grid.sh [build folder]   (default: build)
set -eu
cd "$(dirname "$0")/.."
BUILD_DIR=${1:-build}
SCAN="$BUILD_DIR/cli/barcode-scan"
for tool in ZXingReader zbarimg zint convert fc-match python3; do
  command -v "$tool" >/dev/null || { echo "compare-grid.sh: $tool is missing (scripts/install-deps bench)" >&2; exit 2; }
done

python3 - "$SCAN" <<'PY'
import concurrent.futures, json, os, random, re, subprocess, sys, tempfile

scan = sys.argv[1]
SYMBOLS, SCALES = 20, {3: "1.5", 4: "2"}  # zint's scale gives 2 pixels a module a unit
CODE39 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-.$/+%"

def ean13(random_digits):
    digits = [int(d) for d in random_digits]
    check = (10 - sum(d * (3 if i % 2 else 1) for i, d in enumerate(digits)) % 10) % 10
    return random_digits + str(check)

def run(*arguments):
    subprocess.run(arguments, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

def symbol(work, kind, text, pixels, name):
    path = os.path.join(work, f"{name}.png")
    barcode = ["-b", "EANX", "-d", text[:12]] if kind == "ean13" else ["-b", "CODE39", "-d", text]
    run("zint", *barcode, "--notext", "--scale", SCALES[pixels], "-o", path)
    run("convert", path, "-bordercolor", "white", "-border", "24", path)
    return path

# The damage of each kind as ImageMagick arguments after the symbol; the
# expressions stand for a can's curve and a spot of light.
HALF = 70 * 3.141592653589793 / 180  # 140 degrees of a cylinder
CYLINDER = ["-virtual-pixel", "white", "-interpolate", "bilinear", "-fx",
            f"p{{(asin((i+0.5-w/2)/(w/2)*sin({HALF}))+{HALF})/(2*{HALF})*w-0.5,j}}"]
SPOT = ["-fx", "1-(1-u)*(1-0.85*exp(-((i+0.5-w/2)^2+(j+0.5-h/2)^2)/(2*(h/3)^2)))"]
PERSPECTIVE = ["-virtual-pixel", "white", "-distort", "Perspective",
               "0,0 0,0 %w,0 %w,%[fx:h*0.225] 0,%h 0,%h %w,%h %w,%[fx:h*0.775]"]
KINDS = [
    # name, item, symbology, symbols a picture, ImageMagick arguments, extension
    ("two stacked", 5, "ean13", 2, ["-append"], "png"),
    ("two side by side", 5, "ean13", 2, ["+append"], "png"),
    ("rotated 15", 7, "ean13", 1, ["-background", "white", "-rotate", "15"], "png"),
    ("rotated 30", 7, "ean13", 1, ["-background", "white", "-rotate", "30"], "png"),
    ("rotated 45", 7, "ean13", 1, ["-background", "white", "-rotate", "45"], "png"),
    ("rotated 60", 7, "ean13", 1, ["-background", "white", "-rotate", "60"], "png"),
    ("perspective 55 %", 8, "ean13", 1, PERSPECTIVE, "png"),
    ("cylinder 140", 8, "ean13", 1, CYLINDER, "png"),
    ("inverted", 9, "ean13", 1, ["-negate"], "png"),
    ("salt and pepper 6 %", 10, "ean13", 1,
     ["-seed", "6", "-attenuate", "0.6", "+noise", "Impulse"], "png"),
    ("spot of light, Code 39", 10, "code39", 1, SPOT, "png"),
    ("shadow edge, blur 1.5, JPEG 50", 10, "ean13", 1,
     ["-fx", "i < w * 0.42 ? u * 0.3 : u", "-gaussian-blur", "0x1.5", "-quality", "50"], "jpg"),
    ("blur of a module", 11, "ean13", 1, ["-gaussian-blur", "0x{module}"], "png"),
]
NEGATIVES = [
    ("noise", ["-size", "320x200", "xc:gray50", "-seed", "{n}", "+noise", "Random"]),
    ("gradient", ["-size", "320x200", "gradient:white-black", "-rotate", "{angle}"]),
    ("text", ["-size", "320x200", "-background", "white", "-fill", "black", "-font", "{font}",
              "-pointsize", "18", "caption:{text}"]),
    ("stripes", ["-size", "320x200", "pattern:verticalsaw", "-rotate", "{angle}"]),
]

def make(work, case, n):
    name, _, kind, count, arguments, extension = case
    rng = random.Random(f"{name}-{n}")
    pixels = 3 if n % 2 == 0 else 4
    texts = [ean13("".join(rng.choice("0123456789") for _ in range(12))) if kind == "ean13"
             else "".join(rng.choice(CODE39) for _ in range(rng.randint(4, 10)))
             for _ in range(count)]
    stem = f"{re.sub('[^a-z0-9]+', '-', name)}-{n}"
    sources = [symbol(work, kind, text, pixels, f"{stem}-symbol-{i}") for i, text in enumerate(texts)]
    out = os.path.join(work, f"{stem}.{extension}")
    module = str(pixels)
    run("convert", *sources, *[a.replace("{module}", module) for a in arguments], out)
    return out, texts

def make_negative(work, case, n):
    name, arguments = case
    words = "barcode 4006381333931 label price 978 shelf".split()
    rng = random.Random(n)
    fill = {"{n}": str(n), "{angle}": str(n * 37 % 180), "{font}": FONT,
            "{text}": " ".join(rng.choice(words) for _ in range(30))}
    out = os.path.join(work, f"negative-{name}-{n}.png")
    def filled(argument):
        for key, value in fill.items():
            argument = argument.replace(key, value)
        return argument
    run("convert", *map(filled, arguments), out)
    return out, []

def ours(files, kind):
    out = subprocess.run([scan, "--tolerant", "--json", "-j", "2", "-s", kind, *files],
                         capture_output=True, text=True).stdout
    read = {}
    for line in out.splitlines():
        record = json.loads(line)
        symbols = (record.get("symbols") or [record]) if record["ok"] else []
        read[record["file"]] = [s.get("text", "").split(" ")[0] for s in symbols]
    return read

def zxing(files, kind):
    read = {}
    form = "EAN-13" if kind == "ean13" else "Code39"
    for f in files:  # one at a time: Debian's build aborts on some pictures
        out = subprocess.run(["ZXingReader", "-1", "-format", form, f],
                             capture_output=True, text=True).stdout
        read[f] = re.findall(r'^\S+ \S+ "(.*)"$', out, re.M)
    return read

def zbar(files, kind):
    read = {}
    for f in files:
        out = subprocess.run(["zbarimg", "-q", "--raw", "-Sdisable", f"-S{kind}.enable", f],
                             capture_output=True, text=True).stdout
        read[f] = [line.strip() for line in out.splitlines() if line.strip()]
    return read

# ImageMagick finds no font of its own without Ghostscript's.
FONT = subprocess.run(["fc-match", "-f", "%{file}", "sans"], capture_output=True, text=True).stdout

READERS = [("barcode-scan --tolerant", ours), ("ZXingReader", zxing), ("zbarimg", zbar)]

def tally(pictures, kind):
    files = [f for f, _ in pictures]
    counts = []
    for _, reader in READERS:
        read = reader(files, kind)
        whole = sum(1 for f, texts in pictures if texts and all(t in read.get(f, []) for t in texts))
        wrong = sum(1 for f, texts in pictures if any(t not in texts for t in read.get(f, [])))
        counts.append((whole, wrong))
    return counts

with tempfile.TemporaryDirectory() as work, concurrent.futures.ThreadPoolExecutor(2) as pool:
    print(f"\nTolerant barcode-scan, ZXingReader and zbarimg on zint symbols made badly "
          f"({2 * SYMBOLS} pictures a kind, at 3 and 4 pixels a module): read whole / read wrong")
    print(f"  {'kind':34s} item  " + "  ".join(f"{label:>24s}" for label, _ in READERS))
    for case in KINDS:
        pictures = list(pool.map(lambda n: make(work, case, n), range(2 * SYMBOLS)))
        counts = tally(pictures, case[2])
        print(f"  {case[0]:34s} {case[1]:4d}  " +
              "  ".join(f"{f'{whole} / {wrong}':>24s}" for whole, wrong in counts))
    for case in NEGATIVES:
        pictures = list(pool.map(lambda n: make_negative(work, case, n), range(10)))
        for kind in ("ean13", "code39"):
            counts = tally(pictures, kind)
            print(f"  {f'no symbol: {case[0]}, as {kind}':34s} {'':4s}  " +
                  "  ".join(f"{f'- / {wrong}':>24s}" for _, wrong in counts))
PY
