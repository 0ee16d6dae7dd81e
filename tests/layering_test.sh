#!/usr/bin/env bash
# The layers point only down: the window-free library (src/core, src/stimuli,
# src/audio, src/analysis) includes nothing of src/ui and no widget header,
# src/core and src/analysis use no Qt at all, and the researchers' tools
# link no Qt library.
#   layering_test.sh SOURCE_DIR LEMTARO_ENHANCE_BINARY LEMTARO_ONSETS_BINARY
set -u
src="$1/src"
tools=("$2" "$3")
failed=0
fail() { echo "FAIL: $*"; failed=1; }

upward=$(grep -rnE '#include +["<](\.\./)*ui/' "$src/core" "$src/stimuli" "$src/audio" "$src/analysis")
[ -z "$upward" ] || fail "the library includes a header of src/ui:
$upward"
widgets=$(grep -rnE '#include +<(QtWidgets/|Q(Widget|PushButton|Label|MainWindow|MessageBox|Application|Menu|LineEdit)\b)' \
  "$src/core" "$src/stimuli" "$src/audio" "$src/analysis")
[ -z "$widgets" ] || fail "the library includes a widget header:
$widgets"
for folder in core analysis; do
  qt_used=$(grep -rnE '#include +<Q' "$src/$folder")
  [ -z "$qt_used" ] || fail "src/$folder uses Qt:
$qt_used"
done
for tool in "${tools[@]}"; do
  qt_linked=$(readelf -d "$tool" | grep -E 'NEEDED.*libQt')
  [ -z "$qt_linked" ] || fail "$(basename "$tool") links Qt:
$qt_linked"
done

[ $failed = 0 ] && echo "layers point down"
exit $failed
