#!/usr/bin/env bash
# The layers point only down: the window-free library (src/core, src/stimuli,
# src/audio, src/analysis) and the session layer above it (src/session)
# include nothing of src/ui and no widget header; src/core, src/analysis and
# src/session use no Qt at all; nothing of the library includes the session
# layer; and the researchers' tools link no Qt library.
#   layering_test.sh SOURCE_DIR LEMTARO_ENHANCE_BINARY LEMTARO_ONSETS_BINARY
set -u
src="$1/src"
tools=("$2" "$3")
failed=0
fail() { echo "FAIL: $*"; failed=1; }

library=("$src/core" "$src/stimuli" "$src/audio" "$src/analysis")
upward=$(grep -rnE '#include +["<](\.\./)*ui/' "${library[@]}" "$src/session")
[ -z "$upward" ] || fail "the library or the session layer includes a header of src/ui:
$upward"
widgets=$(grep -rnE '#include +<(QtWidgets/|Q(Widget|PushButton|Label|MainWindow|MessageBox|Application|Menu|LineEdit)\b)' \
  "${library[@]}" "$src/session")
[ -z "$widgets" ] || fail "the library or the session layer includes a widget header:
$widgets"
for folder in core analysis session; do
  qt_used=$(grep -rnE '#include +<Q' "$src/$folder")
  [ -z "$qt_used" ] || fail "src/$folder uses Qt:
$qt_used"
done
session_below=$(grep -rnE '#include +"session/' "${library[@]}")
[ -z "$session_below" ] || fail "the library includes a header of src/session:
$session_below"
for tool in "${tools[@]}"; do
  qt_linked=$(readelf -d "$tool" | grep -E 'NEEDED.*libQt')
  [ -z "$qt_linked" ] || fail "$(basename "$tool") links Qt:
$qt_linked"
done

[ $failed = 0 ] && echo "layers point down"
exit $failed
