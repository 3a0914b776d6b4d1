#!/bin/sh
# Builds the Debian package, checks it with lintian (no error and no warning),
# unpacks it into a temporary folder and runs the packaged barcode-scan from
# there: its version, one decode of a plain bitmap, read without Qt, and one of
# standard input, which loads its module of Qt's readers.
# Usage: check-package.sh BUILD_DIR SOURCE_DIR
set -eu
BUILD_DIR=$1
SOURCE_DIR=$2
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

(cd "$BUILD_DIR" && cpack -B "$WORK/out" >/dev/null)
DEB=$(ls "$WORK"/out/*.deb)
dpkg-deb -x "$DEB" "$WORK/root"

for file in usr/bin/barcode-reader usr/bin/barcode-scan \
    usr/share/applications/org.barcodereader.BarcodeReader.desktop \
    usr/share/metainfo/org.barcodereader.BarcodeReader.metainfo.xml \
    usr/share/icons/hicolor/scalable/apps/org.barcodereader.BarcodeReader.svg \
    usr/share/man/man1/barcode-scan.1.gz usr/share/man/man1/barcode-reader.1.gz \
    usr/share/doc/barcode-reader/changelog.gz usr/share/doc/barcode-reader/copyright; do
  [ -e "$WORK/root/$file" ] || { echo "missing from the package: $file" >&2; exit 1; }
done
find "$WORK/root/usr/lib" -path '*/barcode-reader/plugins/barcode-scan-pictures.so' | grep -q . ||
  { echo "missing from the package: barcode-scan's module of Qt's picture readers" >&2; exit 1; }
dpkg-deb -f "$DEB" Depends | grep -q libqt6gui6 || { echo "no Qt dependency worked out" >&2; exit 1; }
dpkg-deb -f "$DEB" Depends | grep -q qt6-image-formats-plugins ||
  { echo "no dependency on Qt's image format plugins" >&2; exit 1; }
lintian --fail-on error,warning --tag-display-limit 0 "$DEB" 2>/dev/null ||
  { echo "lintian reports errors or warnings:" >&2; lintian --tag-display-limit 0 "$DEB" >&2; exit 1; }

version=$("$WORK/root/usr/bin/barcode-scan" --version)
[ "$version" = "barcode-scan 1.0.0" ] || { echo "unexpected version: $version" >&2; exit 1; }
sample="$SOURCE_DIR/jan_sample/ean13-4006381333931.bmp"
read=$("$WORK/root/usr/bin/barcode-scan" "$sample")
[ "$read" = "4006381333931" ] || { echo "unexpected read: $read" >&2; exit 1; }
read=$("$WORK/root/usr/bin/barcode-scan" - < "$sample")
[ "$read" = "4006381333931" ] || { echo "unexpected read of standard input: $read" >&2; exit 1; }
echo "ok: $(basename "$DEB")"
