#!/usr/bin/env bash
# Every text of the window layer marked for translation has its Traditional
# Chinese in the translation file: lupdate, run over the sources into a copy
# of the file, finds no text that is new or left without a translation.
#   translations_test.sh SOURCE_DIR LUPDATE
set -u
src="$1/src"
lupdate="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$src/ui/support/translations/lemtaro_zh_TW.ts" "$work/check.ts"
if ! "$lupdate" -silent -no-obsolete -locations none "$src"/ui/*/*.cpp "$src"/app/*.cpp "$src"/core/message_list.h \
    -ts "$work/check.ts" 2>"$work/lupdate.err"; then
  echo "FAIL: lupdate failed:"
  cat "$work/lupdate.err"
  exit 1
fi
untranslated=$(grep -B1 'type="unfinished"' "$work/check.ts" | grep '<source>')
if [ -n "$untranslated" ]; then
  echo "FAIL: texts without a translation in src/ui/support/translations/lemtaro_zh_TW.ts:"
  echo "$untranslated"
  exit 1
fi
if ! grep -q '<translation>' "$work/check.ts"; then
  echo "FAIL: lupdate found no translated text at all"
  exit 1
fi
echo "every marked text has its translation"
