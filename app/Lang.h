#pragma once
// The interface texts in Russian and English, and the language switch that
// sets them and the captions of every window but the About box.

#include <QString>
#include <utility>
#include <vector>

class QAction;
class QLabel;
class QObject;
class QWidget;

namespace vistral::app {

enum class Language { Russian, English };

struct InterfaceTexts {
    QString sNoAdminRights;
    QString sServerFull;
    QString sConnectToServer;
    QString sAnticheatNotRunning;
    QString sAnticheatPathNotFound;
    QString sLaunchError;
    QString sEnterPassword;
    QString sPasswordPrompt;
    QString sInputError;
    QString sServerLabel;
    QString sEditCaption;
    QString sAddressPrompt;
    QString sDeleteCaption;
    QString sAddServerCaption;
    QString sMapLabel;
    QString sPlayersLabel;
    QString sColNick;
    QString sColKills;
    QString sColRule;
    QString sColValue;
    QString sColAddress;
    QString sColMod;
    QString sColServerName;
    QString sColMap;
    QString sColPlayers;
    QString sColPing;
    QString sAutoScanStatus;
    QString sManualScanStatus;
    // Beyond the program's first texts: a watch list that could not be written
    // (%1 the file, %2 why).
    QString sWatchListNotSaved;
    // A server whose game folder is no plain folder name (%1 the folder, %2
    // the longest allowed), shown under sLaunchError.
    QString sBadGameFolder;
    // A typed password with a control character in it.
    QString sPasswordControlCharacter;
    // Before the details window's caption while it shows what came of a split
    // reply that lost a part.
    QString sPartialReply;
    // A watch list that is there but could not be read (%1 the file, %2 why):
    // the run starts with an empty list and leaves the file alone.
    QString sWatchListNotRead;
    // Shown under sLaunchError when a Windows game cannot start for want of wine.
    QString sWineNotFound;
    // The player search window: its player column, and its status line (%1
    // servers answered of %2 asked).
    QString sFindColPlayer;
    QString sFindAnswered;
    // After the player search's status line once it keeps no more players (%1
    // how many, GroupedNumber).
    QString sFindFirstShown;
    // Shown under sLaunchError when a program named without a folder (steam)
    // is on no folder of PATH; %1 the program.
    QString sProgramNotOnPath;
    // The steam button's tip in the game dialogs: the steam found on PATH, or
    // %1 the path chosen.
    QString sSteamOnPath;
    QString sSteamPath;
    // The grid pictures' tips.
    QString sTipListenServer;
    QString sTipDedicatedServer;
    QString sTipPassword;  // added to a server's tip when it is locked
    QString sTipSecure;
    QString sTipLinux;
    QString sTipWindows;
    QString sTipOtherGoldSrcGame;
    QString sTipOtherSourceGame;
    QString sTipDeathmatch;
    // In the status bar when a broadcast pass could send to no network (%1
    // each broadcast address tried, and why it failed).
    QString sBroadcastFailed;
    // The status bar's count of rows the grid's filter hides (%1): for one row,
    // and for any other number.
    QString sHiddenRow;
    QString sHiddenRows;
    // What the empty filter field says it looks in.
    QString sFilterHint;
    // The news that a watched full server has room: a title, and a body with
    // %1 the server's name, %2 its address, %3 its players.
    QString sSlotFreeTitle;
    QString sSlotFreeBody;
    // The news of several servers at once: %1 how many, %2 their names.
    QString sSlotsFreeTitle;
    QString sSlotsFreeBody;
    // The news of a watched server that answers again (%1 its name, %2 its
    // address), that stopped answering, and of a friend (%1) who plays on a
    // server (%2 its name, %3 its address).
    QString sServerUpTitle;
    QString sServerUpBody;
    QString sServerDownTitle;
    QString sServerDownBody;
    QString sFriendTitle;
    QString sFriendBody;
    // News of several kinds at once: %1 how many servers, %2 their names.
    QString sNewsTitle;
    QString sNewsBody;
    // The tray icon's tip while servers are watched: %1 how many, %2 their names.
    QString sWatchingServer;
    QString sWatchingServers;
    // The tips of the grids' marked rows.
    QString sMarkWatchedSlot;
    QString sMarkWatchedAnswers;
    QString sMarkSlotFree;
    // The friends: the player search's menu item, the friends list's lines
    // (%1 a name), and the status bar's word that one was added (%1).
    QString sAddFriend;
    QString sFriendWhole;
    QString sFriendPart;
    QString sFriendAdded;
    // The friends list's file (%1) could not be written, and why (%2).
    QString sFriendsNotSaved;
    // While bots are counted apart: the players cell's tip, %1 all the players
    // and %2 the bots among them; and what the details summary adds to its game
    // line, %1 the bots.
    QString sTipPlayersBots;
    QString sDetailsBots;
    // The details window's players and ping chart: its two lines' legends, a
    // time axis mark (%1 minutes before now), the axis's end, and what it says
    // while the server has no points.
    QString sChartPlayers;
    QString sChartPing;
    QString sChartMinutesAgo;
    QString sChartNow;
    QString sChartNoData;
    // The join's password prompt: its tick, and the line under it where no
    // keyring answers; "Forget passwords" in the status bar (%1 how many),
    // with the keyring's answer or without it.
    QString sRememberPassword;
    QString sPasswordsRunOnly;
    QString sPasswordsForgotten;
    QString sPasswordsForgottenRunOnly;
    // The join history: its file (%1) unreadable or broken (%2 why) and so
    // kept, not written; a server chosen there that did not answer (%1).
    QString sHistoryNotRead;
    QString sHistoryNotSaved;
    QString sNoAnswerFrom;
    // "Add to watch list" from anywhere: the status bar says it was added, or
    // was there already (%1 host:port).
    QString sAddedToWatchList;
    QString sAlreadyInWatchList;
    // The item that adds a server to the watch list where it is not a caption
    // of its own (the history's submenu, the player search), and the
    // history's last item.
    QString sAddToWatchList;
    QString sClearHistory;
    // The anti-cheat warning's tick that turns the warnings off.
    QString sDontWarnAgain;
    // Heard from the grids by a screen reader: a full server (drawn in red),
    // and a header sorted up or down (%1 its caption).
    QString sReadFullServer;
    QString sReadSortedUp;
    QString sReadSortedDown;
    // A sweep found nothing in a range (%1) that holds none of this
    // computer's networks (%2), and the way to them.
    QString sNoServersInRange;
    // The remote console: its item in the details window's menu and the kick
    // of a player there (%1 the name); what it waits for and why a command
    // failed (%1 the server's address; %2 seconds to wait); a player's name
    // that cannot be put in a kick command (%1).
    QString sConsoleItem;
    QString sKickPlayer;
    QString sConsoleWaiting;
    QString sConsoleBadPassword;
    QString sConsoleChallengeRefused;
    QString sConsoleTimedOut;
    QString sConsoleTooManyFailures;
    QString sConsoleConnectFailed;
    QString sConsoleClosed;
    QString sConsoleMalformed;
    QString sConsoleBadInput;
    QString sConsoleNoAddress;
    QString sConsoleKickRefused;
};

const InterfaceTexts& TextsOf(Language language);

// The texts in force: empty until the first switch. Window thread only.
const InterfaceTexts& Texts();

// A whole number as the language in force writes it, its digits in groups of
// three: 5,000 or 5 000 (a no-break space). Window thread only.
QString GroupedNumber(long long number);

// A caption the switch sets: the component (by object name) of a window (by
// object name); an empty component names the window's own title. Both texts
// are required, so a caption cannot be left empty in one language.
struct Caption {
    Caption(const char* ofWindow, const char* ofComponent, QString inRussian, QString inEnglish)
        : window(ofWindow),
          component(ofComponent),
          russian(std::move(inRussian)),
          english(std::move(inEnglish)) {}
    const char* window;
    const char* component;
    QString russian;
    QString english;
};
const std::vector<Caption>& Captions();

// The component of `window` with that object name, not looking into other
// windows (dialogs) that `window` owns; menus and actions count as its own.
QObject* FindComponent(QObject* window, const QString& name);

// What the switch reaches beyond the caption table.
struct LanguageScope {
    std::vector<QWidget*> windows;
    QAction* russianItem = nullptr;  // N5
    QAction* englishItem = nullptr;  // nglish1
    QLabel* scanStatus = nullptr;    // the status bar's second panel
    bool autoScan = false;           // N20 ticked
    // Labels that show a setting rather than a text of the language.
    std::vector<std::pair<QLabel*, QString>> settingLabels;
};

void SetRussian(const LanguageScope& scope);
// The captions of `window` in the language in force: for a window made after
// the last switch. Window thread only.
void ApplyCaptions(QWidget* window);
void SetEnglish(const LanguageScope& scope);

}  // namespace vistral::app
