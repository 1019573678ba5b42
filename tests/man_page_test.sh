#!/usr/bin/env bash
# The manual page renders without a warning and names every command and option that
# `korvale --help` lists. Usage: man_page_test.sh KORVALE PAGE
set -u
korvale=$1
page=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

# Wide and unhyphenated, so that no option is broken across two lines.
MANWIDTH=1000 man --nh --nj --warnings -l "$page" >"$work/page.txt" 2>"$work/warnings"
if [ -s "$work/page.txt" ] && [ ! -s "$work/warnings" ]; then
    passed=$((passed + 1))
else
    echo "FAIL the page does not render cleanly:"
    sed 's/^/  | /' "$work/warnings"
    failed=$((failed + 1))
fi

"$korvale" --help >"$work/help.txt"
words=$(grep -oE '(^|[][[:space:],|(])--?[a-zA-Z][-a-zA-Z]*|to-[a-z0-9]+' "$work/help.txt" |
    sed 's/^[][[:space:],|(]//' | sort -u)
[ -n "$words" ] || { echo "FAIL no options found in --help"; exit 1; }
for word in $words; do
    if grep -qE -- "(^|[^-a-zA-Z0-9])$word($|[^-a-zA-Z0-9])" "$work/page.txt"; then
        passed=$((passed + 1))
    else
        echo "FAIL the manual page does not mention $word"
        failed=$((failed + 1))
    fi
done

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
