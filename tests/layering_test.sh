#!/usr/bin/env bash
# The layers point only down: the window-free library (src/core, src/stimuli,
# src/audio) includes nothing of src/ui and no widget header, src/core uses no
# Qt at all, and lemtaro-enhance links no Qt library.
#   layering_test.sh SOURCE_DIR LEMTARO_ENHANCE_BINARY
set -u
src="$1/src"
enhance="$2"
failed=0
fail() { echo "FAIL: $*"; failed=1; }

upward=$(grep -rnE '#include +["<](\.\./)*ui/' "$src/core" "$src/stimuli" "$src/audio")
[ -z "$upward" ] || fail "the library includes a header of src/ui:
$upward"
widgets=$(grep -rnE '#include +<(QtWidgets/|Q(Widget|PushButton|Label|MainWindow|MessageBox|Application|Menu|LineEdit)\b)' \
  "$src/core" "$src/stimuli" "$src/audio")
[ -z "$widgets" ] || fail "the library includes a widget header:
$widgets"
qt_in_core=$(grep -rnE '#include +<Q' "$src/core")
[ -z "$qt_in_core" ] || fail "src/core uses Qt:
$qt_in_core"
qt_linked=$(readelf -d "$enhance" | grep -E 'NEEDED.*libQt')
[ -z "$qt_linked" ] || fail "lemtaro-enhance links Qt:
$qt_linked"

[ $failed = 0 ] && echo "layers point down"
exit $failed
