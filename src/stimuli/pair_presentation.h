// The Next button: drawing a pair and showing its words and pictures.
#pragma once

namespace lemtaro {

struct runstate;
struct mainwindow;

/// Handler of the Next button.
void nextsti(runstate& rs, mainwindow& mw);

/// Show the picture named by rs.picnameL / rs.picnameR in the left / right
/// cell of the picture area.
void showcard_L(runstate& rs, mainwindow& mw);
void showcard_R(runstate& rs, mainwindow& mw);

}  // namespace lemtaro
