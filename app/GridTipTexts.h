#pragma once
// The grid pictures' tips in the program's languages.

#include "app/Lang.h"
#include "ui/GridTips.h"

class QTableView;

namespace vistral::app {

ui::GridTipTexts GridTipTextsOf(const InterfaceTexts& texts);

// Gives the grid's pictures their tips in the language in force.
void InstallGridTipTexts(QTableView* grid);

}  // namespace vistral::app
