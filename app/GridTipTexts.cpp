/*
 * Maps the interface texts to the grid tips' own text set, so that the tips follow the program's
 * language.
 */
#include "app/GridTipTexts.h"

namespace vistral::app {

ui::GridTipTexts GridTipTextsOf(const InterfaceTexts& texts) {
    return {.listenServer = texts.sTipListenServer,
            .dedicatedServer = texts.sTipDedicatedServer,
            .password = texts.sTipPassword,
            .secure = texts.sTipSecure,
            .linuxServer = texts.sTipLinux,
            .windowsServer = texts.sTipWindows,
            .otherGoldSrcGame = texts.sTipOtherGoldSrcGame,
            .otherSourceGame = texts.sTipOtherSourceGame,
            .deathmatch = texts.sTipDeathmatch,
            .playersWithBots = texts.sTipPlayersBots,
            .fullServer = texts.sReadFullServer,
            .sortedUp = texts.sReadSortedUp,
            .sortedDown = texts.sReadSortedDown};
}

void InstallGridTipTexts(QTableView* grid) {
    // The lambda calls Texts() afresh on each run instead of keeping a copy, so a run after a
    // language switch gives the new wording.
    ui::SetGridTipTexts(grid, [] { return GridTipTextsOf(Texts()); });
}

}  // namespace vistral::app
