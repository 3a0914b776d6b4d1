#!/bin/sh
# The manual pages render without a warning at 80 columns, in a UTF-8 locale
# and in the C locale, and neither loses a message: the Japanese texts show in
# UTF-8, their English meaning where Japanese cannot be shown.
# Usage: check-man-pages.sh PAGE...
set -eu
status=0
for page in "$@"; do
  for locale in C C.UTF-8; do
    warnings=$(LANG=$locale LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
      echo "$page ($locale): $warnings" >&2
      status=1
    fi
    if LANG=$locale LC_ALL=$locale MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q '""\|()'; then
      echo "$page ($locale): a message rendered empty" >&2
      status=1
    fi
  done
done
exit $status
