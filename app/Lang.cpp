/*
 * Keeps the interface's wording in Russian and English and puts the chosen one on the widgets. One
 * table is read through Texts() by code that needs a message; the other ties captions to widgets
 * by window name and object name. A switch first replaces the shared texts and language, then
 * captions the windows handed to it, so that whatever reads this state afterwards gets the new
 * language. A window left out of the switch can be captioned by ApplyCaptions, which reads the
 * same state. The first switch must come before the first use of Texts(), which holds none of the
 * table's wording until then.
 */
#include "app/Lang.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

#include <array>

namespace vistral::app {
namespace {

// The third line of the anti-cheat message: where the client can be had.
const QString kAnticheatDownload = QStringLiteral("http://www.unitedadmins.com/cdeath.php");

// The texts in force, which Texts() hands out by reference. SetLanguage alone assigns them, and
// until its first run they are a default-made set with nothing from the table. A new language is
// copied into this same object, so references taken earlier stay valid and show the new wording.
InterfaceTexts current;
// Kept beside the texts because they do not tell their own language, which ApplyCaptions and
// GroupedNumber need. Before the first switch both of these work in Russian, although the texts
// above are not filled yet; set the two variables together, or captions and messages will differ
// in language.
Language currentLanguage = Language::Russian;

// Every text of InterfaceTexts, in both languages.
constexpr std::size_t kTextCount = sizeof(InterfaceTexts) / sizeof(QString);

// One text with its two translations. The row names its target by a pointer to member and not by
// its place in the table, so rows may stand in any order and moving one changes nothing. A new
// QString in InterfaceTexts raises kTextCount by one, and the build then fails until a row is
// added, since an array element without an initializer would need the default constructor that
// this type lacks.
struct TextRow {
    // No default: a row is a text with both its languages, and the table has
    // no room for a text left out.
    TextRow(QString InterfaceTexts::*text, QString inRussian, QString inEnglish)
        : member(text), russian(std::move(inRussian)), english(std::move(inEnglish)) {}
    // The field of InterfaceTexts this row fills. Name each field in one row: the array's size
    // checks the number of rows, not that their targets differ. With a field named twice, the
    // later row would win and some other field would stay without its text.
    QString InterfaceTexts::*member;
    // The names of this field and the next are used as pointers to members too: TextsOf passes
    // &TextRow::russian or &TextRow::english to Collect to choose the column to read.
    QString russian;
    QString english;
};

// Builds the full set for one language by copying one column of the table into the fields its rows
// name. `language` is a pointer to a member of TextRow and stands for the column. For example,
// with &TextRow::english the row of sColMap makes texts.sColMap "Map"; with &TextRow::russian the
// same row makes it "Карта".
InterfaceTexts Collect(const std::array<TextRow, kTextCount>& rows, QString TextRow::*language) {
    InterfaceTexts texts;
    for (const TextRow& row : rows) {
        // Two pointers to members meet here: the left one picks the field to fill, the right one
        // the translation to take. The assignment shares the string's data with the table, as
        // QString copies do, so the sets cost little beside the rows.
        texts.*(row.member) = row.*language;
    }
    return texts;
}

// Puts a text where this kind of component shows it. The order of the tests matters: QMenu,
// QAbstractButton and QLabel are widgets themselves, so the QWidget branch must stay last, or it
// would catch them and set an accessible name in place of the visible text. An object that is
// neither an action nor a widget, such as a layout or a timer, is left as it is.
void SetCaption(QObject* component, const QString& text) {
    if (auto* action = qobject_cast<QAction*>(component)) {
        action->setText(text);
    } else if (auto* menu = qobject_cast<QMenu*>(component)) {
        // A menu shows its caption through its title, which is also the text of the action that
        // stands for it in a menu bar or in a parent menu. The action needs no row of its own for
        // that.
        menu->setTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(component)) {
        // QAbstractButton is the common base of push buttons, check boxes, radio buttons and tool
        // buttons, so this one branch serves them without a test for each kind.
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(component)) {
        label->setText(text);
    } else if (auto* widget = qobject_cast<QWidget*>(component)) {
        // A page of a tab widget: its caption is the tab's text. Any other
        // widget (a field, a grid) shows none: the text is its name for a
        // screen reader.
        for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
            // The walk goes up through the ancestors because a page's direct parent is the stacked
            // widget inside QTabWidget, not the tab widget itself. The test of indexOf keeps pages
            // apart from what lies in them: a grid on a page meets the same tab widget on its way
            // up, but indexOf gives -1 for it, so the walk goes on and the grid cannot overwrite
            // the tab's text.
            if (auto* tabs = qobject_cast<QTabWidget*>(up); tabs && tabs->indexOf(widget) >= 0) {
                tabs->setTabText(tabs->indexOf(widget), text);
                // Without this return the walk would end in the accessible name below, and a page
                // nested in the page of an outer tab widget would go on looking for further tabs.
                return;
            }
        }
        // Reached when no ancestor is a tab widget that has this widget as a page. Nothing changes
        // on the screen, so a row given to the wrong kind of widget shows up here just as a
        // caption that does not appear.
        widget->setAccessibleName(text);
    }
}

// Switches the program to `language`; SetRussian and SetEnglish are its two callers. The state is
// replaced first, because ApplyCaptions and the status text below read it and not the argument.
// Windows and labels in the scope are used without a null test and must be there; the two menu
// items and the status may be null and are then skipped. Running it again with the language
// already in force sets the same texts once more and does no harm.
void SetLanguage(Language language, const LanguageScope& scope) {
    // A copy of the whole set, not a reference to it, so that Texts() can keep giving out one
    // object. TextsOf builds both sets on its first call, and later switches just copy one of
    // them.
    current = TextsOf(language);
    currentLanguage = language;
    const bool russian = language == Language::Russian;
    for (QWidget* window : scope.windows) {
        ApplyCaptions(window);
    }
    // These labels show the value of a setting, not a fixed wording, so their text comes from the
    // scope and not from a table. This runs after the captions on purpose: if a row of Captions()
    // names such a label too, the setting is what stays on it.
    for (const auto& [label, setting] : scope.settingLabels) {
        label->setText(setting);
    }
    // Both marks are set outright, so they agree with the language even when the switch did not
    // come from a click on one of these items. The marks are changed only if both items are given;
    // with one of them null, the other keeps the mark it had.
    if (scope.russianItem && scope.englishItem) {
        scope.russianItem->setChecked(russian);
        scope.englishItem->setChecked(!russian);
    }
    if (scope.scanStatus) {
        // Chosen from `current`, which already holds the new language here. The scan mode comes
        // from the scope: with autoScan set in English the status reads " Automatic scaning every
        // 5 sec...", otherwise it asks for a press on "Refresh". Whatever the status showed before
        // is replaced.
        scope.scanStatus->setText(scope.autoScan ? current.sAutoScanStatus
                                                 : current.sManualScanStatus);
    }
}

}  // namespace

// Captions one window in the language in force, by going through the whole table and taking the
// rows that bear the window's object name. The name must therefore be set before the call, and the
// components must exist by then, since those added later are not revisited. Call it for a window
// made after the last switch; SetLanguage calls it for the windows open to it. A window whose name
// is in no row is left unchanged.
void ApplyCaptions(QWidget* window) {
    const bool russian = currentLanguage == Language::Russian;
    for (const Caption& caption : Captions()) {
        // Component names repeat between windows, so the window has to match as well: "Edit1" is a
        // menu entry's text in "main" but names the launch parameters in "Setth" and the folder in
        // "CDF". The comparison is exact, upper and lower case included.
        if (window->objectName() != QLatin1String(caption.window)) {
            continue;
        }
        const QString& text = russian ? caption.russian : caption.english;
        // An empty component name means the window itself, whose caption is its title. It has to
        // be tested before the search, because FindComponent compares names as they are and would
        // take the first child without a name for a match.
        if (*caption.component == '\0') {
            // The title is replaced whole. Code that adds something of its own to a title, a
            // server's name for instance, has to add it again after this call.
            window->setWindowTitle(text);
        } else if (QObject* component = FindComponent(window, QLatin1String(caption.component))) {
            // Reached only for a component that was found. A row whose component is not in the
            // window is passed over silently, so a misspelt name in the table or on the widget
            // shows as a caption that never changes, not as an error.
            SetCaption(component, text);
        }
    }
}

// Gives the complete set of one language. The table and both sets are built on the first call,
// whichever language it asks for, and live until the program ends, so the reference may be kept.
// The rows use kAnticheatDownload, which is set up when the program starts: do not call this from
// the initializer of a global in another source file, where that string may not exist yet. Both
// texts of a row must hold the same %1, %2 and %3 markers, since code that fills them reads one
// field whatever the language.
const InterfaceTexts& TextsOf(Language language) {
    using T = InterfaceTexts;
    // One row per text, both languages side by side: the array has room for
    // exactly one row per text and a row cannot be made without both.
    static const std::array<TextRow, kTextCount> kRows{{
        {&T::sNoAdminRights,
         QStringLiteral("У Вас нет прав Администратора.\r\nПрограмма может работать не корректно."),
         QStringLiteral(
             "You don`t have Administrator rights.\r\nThe program may work not correctly.")},
        {&T::sServerFull, QStringLiteral("Сервер уже полный."), QStringLiteral("Server is full.")},
        {&T::sConnectToServer, QStringLiteral("Запустить игру на сервере: "),
         QStringLiteral("Connect to server: ")},
        {&T::sAnticheatNotRunning,
         QStringLiteral("Cheating-Death не запущен.\n\rСкачать последнюю версию CD можно с\n\r") +
             kAnticheatDownload,
         QStringLiteral("Cheating-Death is not run.\n\rPlease download last version of CD\n\r") +
             kAnticheatDownload},
        {&T::sAnticheatPathNotFound,
         QStringLiteral(
             "Путь к файлу CDeath.exe не найден.\n\rCD не запущен. Проверьте настройки."),
         QStringLiteral("C-Death path not found.\n\rCD not activated. Check settings.")},
        {&T::sLaunchError, QStringLiteral("Ошибка запуска hl.exe"),
         QStringLiteral("Lounch  hl.exe")},
        {&T::sEnterPassword, QStringLiteral("Введите пароль"), QStringLiteral("Enter Password")},
        {&T::sPasswordPrompt, QStringLiteral("Пароль:"), QStringLiteral("Password:")},
        {&T::sInputError, QStringLiteral("Ошибка ввода."), QStringLiteral("Input error.")},
        {&T::sServerLabel, QStringLiteral("Сервер: "), QStringLiteral("Server: ")},
        {&T::sEditCaption, QStringLiteral("Редактировать"), QStringLiteral("Edit")},
        {&T::sAddressPrompt, QStringLiteral("Адрес:Порт (напр.: 10.0.12.2:27015)"),
         QStringLiteral("Adress:Pord (Example: 10.0.12.2:27015)")},
        {&T::sDeleteCaption, QStringLiteral("Удалить "), QStringLiteral("Delete ")},
        {&T::sAddServerCaption, QStringLiteral("Добавить сервер"), QStringLiteral("Add server")},
        {&T::sMapLabel, QStringLiteral("Карта:  "), QStringLiteral("Map:  ")},
        {&T::sPlayersLabel, QStringLiteral("Игроки: "), QStringLiteral("Players: ")},
        {&T::sColNick, QStringLiteral(" Ник "), QStringLiteral(" Nick ")},
        {&T::sColKills, QStringLiteral("Фраги"), QStringLiteral("Kills")},
        {&T::sColRule, QStringLiteral("Правило"), QStringLiteral("Rule")},
        {&T::sColValue, QStringLiteral("Значение"), QStringLiteral("Value")},
        {&T::sColAddress, QStringLiteral("IP Адрес:Порт"), QStringLiteral("IP Addr:Port")},
        {&T::sColMod, QStringLiteral("Мод"), QStringLiteral("Mod")},
        {&T::sColServerName, QStringLiteral("Сервер"), QStringLiteral("Server name")},
        {&T::sColMap, QStringLiteral("Карта"), QStringLiteral("Map")},
        {&T::sColPlayers, QStringLiteral("Игроки"), QStringLiteral("Players")},
        {&T::sColPing, QStringLiteral("Пинг"), QStringLiteral("Ping")},
        {&T::sAutoScanStatus, QStringLiteral(" Автоматическое сканирование каждые 5 сек..."),
         QStringLiteral(" Automatic scaning every 5 sec...")},
        {&T::sManualScanStatus, QStringLiteral(" Ручное сканирование. Нажмите \"Обновить\""),
         QStringLiteral(" Manual scaning. Press \"Refresh\"")},
        {&T::sWatchListNotSaved, QStringLiteral("Список серверов не сохранён в %1:\n%2"),
         QStringLiteral("The server list could not be saved to %1:\n%2")},
        {&T::sBadGameFolder,
         QStringLiteral(
             "Сервер указал папку игры \"%1\", но это не простое имя папки: допустимы до %2 "
             "латинских букв, цифр и знаков _ - ., и в начале не может стоять - или ."),
         QStringLiteral(
             "The server gives \"%1\" as its game folder, which is not a plain folder name: up "
             "to %2 letters, digits and the signs _ - ., not starting with - or .")},
        {&T::sPasswordControlCharacter,
         QStringLiteral("В пароле есть управляющий символ (например, вставленный перевод строки). "
                        "Введите пароль заново."),
         QStringLiteral("The password holds a control character (a line break pasted in, perhaps). "
                        "Please type it again.")},
        {&T::sPartialReply, QStringLiteral("Ответ неполный — "),
         QStringLiteral("Reply incomplete — ")},
        {&T::sWatchListNotRead,
         QStringLiteral(
             "Список серверов не прочитан из %1:\n%2\nСписок пуст; файл не будет перезаписан, "
             "пока вы не измените список."),
         QStringLiteral(
             "The server list could not be read from %1:\n%2\nThe list is empty; the file is not "
             "written over unless you change the list.")},
        {&T::sWineNotFound,
         QStringLiteral(
             "Программа wine не найдена в папках PATH: игра для Windows запускается через неё."),
         QStringLiteral(
             "wine was not found in the folders of PATH: a Windows game is started through it.")},
        {&T::sFindColPlayer, QStringLiteral("Игрок"), QStringLiteral("Player")},
        {&T::sFindAnswered, QStringLiteral("Ответили %1 из %2 серверов"),
         QStringLiteral("%1 of %2 servers answered")},
        {&T::sFindFirstShown, QStringLiteral("показано первых игроков: %1"),
         QStringLiteral("first %1 players shown")},
        {&T::sProgramNotOnPath,
         QStringLiteral(
             "Программа %1 не найдена в папках PATH. Укажите её путь в настройках запуска игры."),
         QStringLiteral(
             "%1 was not found in the folders of PATH. Give its path in the game's launch "
             "settings.")},
        {&T::sSteamOnPath, QStringLiteral("Путь к steam: из папок PATH"),
         QStringLiteral("steam path: from the folders of PATH")},
        {&T::sSteamPath, QStringLiteral("Путь к steam: %1"), QStringLiteral("steam path: %1")},
        {&T::sTipListenServer, QStringLiteral("Сервер игрока (listen)"),
         QStringLiteral("Listen server (run by a player)")},
        {&T::sTipDedicatedServer, QStringLiteral("Выделенный сервер"),
         QStringLiteral("Dedicated server")},
        {&T::sTipPassword, QStringLiteral(", закрыт паролем"),
         QStringLiteral(", locked with a password")},
        {&T::sTipSecure, QStringLiteral("Защищён античитом"),
         QStringLiteral("Protected by an anti-cheat")},
        {&T::sTipLinux, QStringLiteral("Сервер на Linux"), QStringLiteral("Server on Linux")},
        {&T::sTipWindows, QStringLiteral("Сервер на Windows"), QStringLiteral("Server on Windows")},
        {&T::sTipOtherGoldSrcGame, QStringLiteral("Игра на движке GoldSrc"),
         QStringLiteral("A GoldSrc game")},
        {&T::sTipOtherSourceGame, QStringLiteral("Игра на движке Source"),
         QStringLiteral("A Source game")},
        {&T::sTipDeathmatch, QStringLiteral("Deathmatch (каждый сам за себя)"),
         QStringLiteral("Deathmatch (every player for himself)")},
        {&T::sBroadcastFailed, QStringLiteral("Широковещательный запрос не отправлен: %1"),
         QStringLiteral("Broadcast not sent: %1")},
        // The Russian form reads right for every number.
        {&T::sHiddenRow, QStringLiteral("Скрыто строк: %1"), QStringLiteral("%1 row hidden")},
        {&T::sHiddenRows, QStringLiteral("Скрыто строк: %1"), QStringLiteral("%1 rows hidden")},
        {&T::sFilterHint, QStringLiteral("Фильтр: адрес, сервер, карта или мод (Esc — сбросить)"),
         QStringLiteral("Filter: address, server name, map or mod (Esc clears)")},
        {&T::sSlotFreeTitle, QStringLiteral("Освободилось место"),
         QStringLiteral("A slot is free")},
        {&T::sSlotFreeBody, QStringLiteral("%1\n%2 — игроков: %3"),
         QStringLiteral("%1\n%2 — players: %3")},
        {&T::sSlotsFreeTitle, QStringLiteral("Освободились места"),
         QStringLiteral("Slots are free")},
        {&T::sSlotsFreeBody, QStringLiteral("Освободилось место на серверах (%1):\n%2"),
         QStringLiteral("%1 servers have a free slot:\n%2")},
        {&T::sServerUpTitle, QStringLiteral("Сервер отвечает"), QStringLiteral("A server answers")},
        {&T::sServerUpBody, QStringLiteral("%1\n%2 снова отвечает"),
         QStringLiteral("%1\n%2 answers again")},
        {&T::sServerDownTitle, QStringLiteral("Сервер не отвечает"),
         QStringLiteral("A server stopped answering")},
        {&T::sServerDownBody, QStringLiteral("%1\n%2 перестал отвечать"),
         QStringLiteral("%1\n%2 stopped answering")},
        {&T::sFriendTitle, QStringLiteral("Друг играет"), QStringLiteral("A friend plays")},
        {&T::sFriendBody, QStringLiteral("%1 играет на сервере %2\n%3"),
         QStringLiteral("%1 is playing on %2\n%3")},
        {&T::sNewsTitle, QStringLiteral("Новости серверов"), QStringLiteral("Server news")},
        {&T::sNewsBody, QStringLiteral("Новости серверов (%1):\n%2"),
         QStringLiteral("News of %1 servers:\n%2")},
        {&T::sWatchingServer, QStringLiteral("Слежу за сервером: %2"),
         QStringLiteral("Watching 1 server: %2")},
        {&T::sWatchingServers, QStringLiteral("Слежу за серверами (%1): %2"),
         QStringLiteral("Watching %1 servers: %2")},
        {&T::sMarkWatchedSlot, QStringLiteral("Под наблюдением: сообщу, когда освободится место"),
         QStringLiteral("Watched: you are told when a slot frees")},
        {&T::sMarkWatchedAnswers,
         QStringLiteral("Под наблюдением: сообщу, когда ответит или перестанет отвечать"),
         QStringLiteral("Watched: you are told when it answers or stops answering")},
        {&T::sMarkSlotFree, QStringLiteral("Есть свободное место"),
         QStringLiteral("A slot is free now")},
        {&T::sAddFriend, QStringLiteral("Добавить в друзья"), QStringLiteral("Add to friends")},
        {&T::sFriendWhole, QStringLiteral("%1 (имя целиком)"), QStringLiteral("%1 (whole name)")},
        {&T::sFriendPart, QStringLiteral("%1 (часть имени)"),
         QStringLiteral("%1 (part of a name)")},
        {&T::sFriendAdded, QStringLiteral("Добавлен в друзья: %1"),
         QStringLiteral("Added to friends: %1")},
        {&T::sFriendsNotSaved, QStringLiteral("Список друзей не сохранён в %1: %2"),
         QStringLiteral("The friends list could not be saved to %1: %2")},
        // The Russian forms read right for every number.
        {&T::sTipPlayersBots, QStringLiteral("Игроков: %1, из них ботов: %2"),
         QStringLiteral("%1 players, %2 of them bots")},
        {&T::sDetailsBots, QStringLiteral(";  Ботов: %1"), QStringLiteral(";  Bots: %1")},
        {&T::sChartPlayers, QStringLiteral("Игроки"), QStringLiteral("Players")},
        {&T::sChartPing, QStringLiteral("Пинг, мс"), QStringLiteral("Ping, ms")},
        {&T::sChartMinutesAgo, QStringLiteral("−%1 мин"), QStringLiteral("−%1 min")},
        {&T::sChartNow, QStringLiteral("сейчас"), QStringLiteral("now")},
        {&T::sChartNoData, QStringLiteral("Обновлений этого сервера пока не было"),
         QStringLiteral("No refreshes of this server yet")},
        {&T::sRememberPassword, QStringLiteral("Запомнить для этого сервера"),
         QStringLiteral("Remember for this server")},
        {&T::sPasswordsRunOnly,
         QStringLiteral("Связки ключей на этом рабочем столе нет: пароль хранится до закрытия "
                        "программы"),
         QStringLiteral("No keyring on this desktop: the password is kept until the program "
                        "closes")},
        {&T::sPasswordsForgotten, QStringLiteral("Запомненные пароли забыты: %1"),
         QStringLiteral("Remembered passwords forgotten: %1")},
        {&T::sPasswordsForgottenRunOnly,
         QStringLiteral("Связка ключей не ответила; забыты пароли этого запуска: %1"),
         QStringLiteral("The keyring did not answer; passwords of this run forgotten: %1")},
        {&T::sHistoryNotRead,
         QStringLiteral("История серверов %1 не прочитана: %2\nФайл оставлен как есть."),
         QStringLiteral("The server history %1 could not be read: %2\nThe file is left as it is.")},
        {&T::sHistoryNotSaved, QStringLiteral("История серверов не сохранена в %1: %2"),
         QStringLiteral("The server history could not be saved to %1: %2")},
        {&T::sNoAnswerFrom, QStringLiteral("Сервер %1 не ответил"),
         QStringLiteral("No answer from %1")},
        {&T::sAddedToWatchList, QStringLiteral("Добавлен в список серверов: %1"),
         QStringLiteral("Added to the watch list: %1")},
        {&T::sAlreadyInWatchList, QStringLiteral("Уже в списке серверов: %1"),
         QStringLiteral("Already in the watch list: %1")},
        {&T::sAddToWatchList, QStringLiteral("Добавить в список серверов"),
         QStringLiteral("Add to watch list")},
        {&T::sClearHistory, QStringLiteral("Очистить историю"), QStringLiteral("Clear history")},
        {&T::sDontWarnAgain, QStringLiteral("Больше не предупреждать"),
         QStringLiteral("Don't warn me again")},
        {&T::sReadFullServer, QStringLiteral("сервер полон"), QStringLiteral("full server")},
        {&T::sReadSortedUp, QStringLiteral("%1, по возрастанию"),
         QStringLiteral("%1, sorted ascending")},
        {&T::sReadSortedDown, QStringLiteral("%1, по убыванию"),
         QStringLiteral("%1, sorted descending")},
        {&T::sNoServersInRange,
         QStringLiteral("Нет серверов в %1; этот компьютер в сети %2: Настройки → Диапазон → "
                        "Мои сети"),
         QStringLiteral("No servers in %1; this computer is on %2: Settings → Range → Networks")},
        {&T::sConsoleItem, QStringLiteral("Консоль…"), QStringLiteral("Console…")},
        {&T::sKickPlayer, QStringLiteral("Выкинуть %1…"), QStringLiteral("Kick %1…")},
        {&T::sConsoleWaiting, QStringLiteral("Ждём ответа %1…"), QStringLiteral("Waiting for %1…")},
        {&T::sConsoleBadPassword, QStringLiteral("%1: неверный пароль консоли"),
         QStringLiteral("%1: wrong console password")},
        {&T::sConsoleChallengeRefused, QStringLiteral("%1 не дал консоли ключ (challenge)"),
         QStringLiteral("%1 refused the console's challenge")},
        {&T::sConsoleTimedOut, QStringLiteral("%1 не ответил консоли вовремя"),
         QStringLiteral("%1 did not answer the console in time")},
        {&T::sConsoleTooManyFailures,
         QStringLiteral("Слишком много неверных паролей для %1: сервер может заблокировать "
                        "адрес. Следующая попытка через %2 с"),
         QStringLiteral("Too many wrong passwords for %1: servers ban an address that fails "
                        "often. Next try in %2 s")},
        {&T::sConsoleConnectFailed, QStringLiteral("Нет соединения с консолью %1"),
         QStringLiteral("No connection to the console of %1")},
        {&T::sConsoleClosed, QStringLiteral("%1 закрыл соединение консоли"),
         QStringLiteral("%1 closed the console connection")},
        {&T::sConsoleMalformed, QStringLiteral("%1 прислал пакет, которого нет в протоколе"),
         QStringLiteral("%1 sent a packet the protocol does not allow")},
        {&T::sConsoleBadInput,
         QStringLiteral("Такую команду не отправить: слишком длинная или с нулевым символом"),
         QStringLiteral("This command cannot be sent: too long, or it holds a NUL")},
        {&T::sConsoleNoAddress, QStringLiteral("Адрес %1 не прочитан"),
         QStringLiteral("The address %1 cannot be read")},
        {&T::sConsoleKickRefused,
         QStringLiteral("Имя %1 нельзя вставить в команду kick (кавычка, ';' или управляющий "
                        "символ): найдите номер игрока в status и пошлите kick #номер"),
         QStringLiteral("The name %1 cannot go into a kick command (a quote, ';' or a control "
                        "character): find the player's number in status and send kick #number")},
    }};
    // Made after kRows and from it, so the three statics must stay in this order. The local
    // statics are initialized once, even if two threads make the first call together.
    static const InterfaceTexts russian = Collect(kRows, &TextRow::russian);
    static const InterfaceTexts english = Collect(kRows, &TextRow::english);
    // Whatever is not Russian gets English. ApplyCaptions, GroupedNumber and SetLanguage make the
    // same two-way choice, so a third language needs a change in each of them as well as a new
    // column in both tables.
    return language == Language::Russian ? russian : english;
}

// Gives the texts in force. The reference stays good for the whole run and follows a switch, while
// a QString copied from it keeps the old wording; read the field anew when a text is to be shown.
// Nothing here locks the set, so read it on the thread that switches the language, which is the
// GUI thread because the switch works on widgets.
const InterfaceTexts& Texts() {
    return current;
}

// Writes a number with its digits in groups of three, as the interface's language does it and not
// as the system's locale would. 1234567 becomes "1,234,567" in English, while Russian parts the
// groups with a space. The result is for display: the separators would get in the way of reading
// it back as a plain number.
QString GroupedNumber(long long number) {
    // Made on each call from the language in force, so a number written after a switch follows it.
    // Text already on the screen keeps its old separators until it is written again.
    const QLocale locale(currentLanguage == Language::Russian ? QLocale::Russian
                                                              : QLocale::English);
    return locale.toString(number);
}

// The table that ApplyCaptions works from. Each row gives the window's object name, the
// component's object name, then the Russian and the English text. Unlike the texts above, nothing
// checks it for gaps at build time: a new widget without a row simply keeps the text it was made
// with. The names are keys, so "Flie1" has to be spelt the same here and on the component, and
// renaming one side alone loses the caption.
const std::vector<Caption>& Captions() {
    // An & marks the letter that follows as the Alt shortcut, so the two labels of "Console" that
    // have one use different letters in each language: П and К in Russian, P and M in English.
    // Keep them different within a window, and write && where a caption should show the sign
    // itself.
    static const std::vector<Caption> captions{
        {"main", "Flie1", QStringLiteral("Файл"), QStringLiteral("File")},
        {"main", "adds", QStringLiteral("Добавить сервер"), QStringLiteral("Add server")},
        {"main", "dels", QStringLiteral("Удалить сервер"), QStringLiteral("Delete server")},
        {"main", "edits", QStringLiteral("Редактировать..."), QStringLiteral("Edit...")},
        {"main", "Exit1", QStringLiteral("Выход"), QStringLiteral("Exit")},
        {"main", "Setting1", QStringLiteral("Настройки"), QStringLiteral("Settings")},
        {"main", "ScanT", QStringLiteral("Тип сканирования"), QStringLiteral("Scaning type")},
        {"main", "per", QStringLiteral("Перебор адресов"), QStringLiteral("Search of addresses")},
        {"main", "Brc", QStringLiteral("Широковещательный"), QStringLiteral("Broadcast")},
        {"main", "Server1", QStringLiteral("Диапазон адресов..."),
         QStringLiteral("Range of addresses...")},
        {"main", "N20", QStringLiteral("Автоматический скан"), QStringLiteral("Automatic scaning")},
        {"main", "HalfLifedir1", QStringLiteral("Настройки Half-Life..."),
         QStringLiteral("Half-Life settings...")},
        {"main", "HalfLife21", QStringLiteral("Настройки Half-Life2..."),
         QStringLiteral("Half-Life2 settings...")},
        {"main", "N18", QStringLiteral("Запускать C-Death"), QStringLiteral("Launch C-Death")},
        {"main", "CD1", QStringLiteral("Предупреждение C-Death"),
         QStringLiteral("Cheating-Death warning")},
        {"main", "CDeath1", QStringLiteral("C-Death директория..."),
         QStringLiteral("C-Death path...")},
        {"main", "N2", QStringLiteral("Запрос при коннекте"), QStringLiteral("Confirm connection")},
        {"main", "N16", QStringLiteral("Выход при коннекте"), QStringLiteral("Exit on connect")},
        {"main", "N4", QStringLiteral("Язык"), QStringLiteral("Language")},
        {"main", "N7", QStringLiteral("Поверх всех окон"), QStringLiteral("Stay on Top")},
        {"main", "N19", QStringLiteral("Обновить"), QStringLiteral("Refresh")},
        {"main", "Help1", QStringLiteral("O программе..."), QStringLiteral("About...")},
        {"main", "TS1", QStringLiteral("Сканер"), QStringLiteral("Scaner")},
        {"main", "TS2", QStringLiteral("Монитор"), QStringLiteral("Monitor")},
        {"main", "Serverinfo1", QStringLiteral("Сервер инфо"), QStringLiteral("Server info")},
        {"main", "Connect1", QStringLiteral("Играть..."), QStringLiteral("Connect...")},
        {"main", "Exit2", QStringLiteral("Выход"), QStringLiteral("Exit")},
        {"main", "Serverinfo2", QStringLiteral("Сервер инфо"), QStringLiteral("Server info")},
        {"main", "N10", QStringLiteral("Играть..."), QStringLiteral("Connect...")},
        {"main", "Addserver1", QStringLiteral("Добавить сервер"), QStringLiteral("Add server")},
        {"main", "Deleteserver1", QStringLiteral("Удалить сервер"),
         QStringLiteral("Delete server")},
        {"main", "Edit1", QStringLiteral("Редактировать..."), QStringLiteral("Edit...")},
        {"Sett", "", QStringLiteral("Диапазон сканирования"), QStringLiteral("Range of scanning")},
        {"Sett", "Button2", QStringLiteral("Отмена"), QStringLiteral("Cancel")},
        {"Sett", "Label3", QStringLiteral("Подсети"), QStringLiteral("Subnet")},
        {"Sett", "Label4", QStringLiteral("с:"), QStringLiteral("from:")},
        {"Sett", "Label5", QStringLiteral("по:"), QStringLiteral("to:")},
        {"Sett", "Label8", QStringLiteral("Компы"), QStringLiteral("Comps")},
        {"Sett", "Label6", QStringLiteral("c:"), QStringLiteral("from:")},
        {"Sett", "Label7", QStringLiteral("по:"), QStringLiteral("to:")},
        {"Setth", "", QStringLiteral("Настройка запуска HL"), QStringLiteral("HL launch settings")},
        {"Setth", "Label3", QStringLiteral("Параметры запуска hl.exe:"),
         QStringLiteral("hl.exe launch parameters:")},
        {"Setth", "Label1", QStringLiteral("Директория Half-Life:"),
         QStringLiteral("Half-Life directory:")},
        {"Setth", "Button1", QStringLiteral("Обзор..."), QStringLiteral("Browse...")},
        {"Setth", "SpeedButton1", QStringLiteral("Стандартные"), QStringLiteral("Default")},
        {"Setth2", "", QStringLiteral("Настройка запуска HL2"),
         QStringLiteral("HL2 launch settings")},
        {"Setth2", "Label3", QStringLiteral("Параметры запуска hl2.exe:"),
         QStringLiteral("hl2.exe launch parameters:")},
        {"Setth2", "Label1", QStringLiteral("Директория Half-Life2:"),
         QStringLiteral("Half-Life2 directory:")},
        {"Setth2", "Button1", QStringLiteral("Обзор..."), QStringLiteral("Browse...")},
        {"Setth2", "SpeedButton1", QStringLiteral("Стандартные"), QStringLiteral("Default")},
        {"CDF", "", QStringLiteral("Директория С-Death"), QStringLiteral("С-Death Drictory")},
        {"CDF", "SpeedButton1", QStringLiteral("Обзор..."), QStringLiteral("Browse...")},
        {"plrs", "", QStringLiteral("Сервер инфо:"), QStringLiteral("Server info:")},
        {"plrs", "Label1", QStringLiteral("Игра:"), QStringLiteral("Game:")},
        {"plrs", "Label2", QStringLiteral("Время:"), QStringLiteral("Limits:")},
        {"plrs", "Label3", QStringLiteral("Огонь по своим:"), QStringLiteral("Friendly Fire:")},
        {"plrs", "Label4", QStringLiteral("Аддоны:"), QStringLiteral("Addons:")},
        {"plrs", "Label5", QStringLiteral("Античиты:"), QStringLiteral("Anticheat Tools:")},
        {"plrs", "Label6", QStringLiteral("Версия:"), QStringLiteral("Version:")},
        {"main", "FindPlayer1", QStringLiteral("Найти игрока..."),
         QStringLiteral("Find player...")},
        {"main", "FindPlayer2", QStringLiteral("Найти игрока..."),
         QStringLiteral("Find player...")},
        {"FindPlayer", "", QStringLiteral("Поиск игрока"), QStringLiteral("Find player")},
        {"FindPlayer", "Label1", QStringLiteral("Имя:"), QStringLiteral("Name:")},
        {"FindPlayer", "FindButton", QStringLiteral("Найти"), QStringLiteral("Find")},
        {"main", "CopyAddress1", QStringLiteral("Копировать адрес"),
         QStringLiteral("Copy address")},
        {"main", "CopyConnect1", QStringLiteral("Копировать команду connect"),
         QStringLiteral("Copy connect command")},
        {"Setth", "SteamBox", QStringLiteral("Запуск через Steam"),
         QStringLiteral("Start through Steam")},
        {"Setth2", "SteamBox", QStringLiteral("Запуск через Steam"),
         QStringLiteral("Start through Steam")},
        {"Sett", "Nets", QStringLiteral("Мои сети"), QStringLiteral("Networks")},
        {"Sett", "NetsClipped", QStringLiteral("сеть урезана"), QStringLiteral("net clipped")},
        {"Sett", "EverySubnet", QStringLiteral("все подсети"), QStringLiteral("every subnet")},
        {"Sett", "EveryNote", QStringLiteral("подряд: 0, 1, 2, …"),
         QStringLiteral("in a row: 0, 1, 2, …")},
        {"Sett", "StepNote", QStringLiteral("через 2: 0, 2, 4, …"),
         QStringLiteral("by 2: 0, 2, 4, …")},
        {"main", "View1", QStringLiteral("Вид"), QStringLiteral("View")},
        {"main", "HideEmpty1", QStringLiteral("Скрыть пустые серверы"),
         QStringLiteral("Hide empty servers")},
        {"main", "HideFull1", QStringLiteral("Скрыть полные серверы"),
         QStringLiteral("Hide full servers")},
        {"main", "HidePassword1", QStringLiteral("Скрыть серверы с паролем"),
         QStringLiteral("Hide servers with a password")},
        {"main", "Filter1", QStringLiteral("Фильтр..."), QStringLiteral("Filter...")},
        {"main", "SlotFree1", QStringLiteral("Сообщить, когда освободится место"),
         QStringLiteral("Tell me when a slot frees")},
        {"main", "SlotJoin1", QStringLiteral("…и сразу подключиться"),
         QStringLiteral("…and join at once")},
        {"main", "AnswerWatch2", QStringLiteral("Сообщить, когда ответит / перестанет отвечать"),
         QStringLiteral("Tell me when it answers / stops answering")},
        {"main", "Sound1", QStringLiteral("Звук с новостью"),
         QStringLiteral("Sound with the news")},
        {"main", "Friends1", QStringLiteral("Друзья..."), QStringLiteral("Friends...")},
        {"main", "FriendNews1", QStringLiteral("Сообщить, когда друг играет"),
         QStringLiteral("Tell me when a friend plays")},
        {"Friends", "", QStringLiteral("Друзья"), QStringLiteral("Friends")},
        {"Friends", "FriendWholeName", QStringLiteral("Имя целиком"), QStringLiteral("Whole name")},
        {"Friends", "FriendAdd", QStringLiteral("Добавить"), QStringLiteral("Add")},
        {"Friends", "FriendRemove", QStringLiteral("Удалить"), QStringLiteral("Remove")},
        {"Friends", "FriendsClose", QStringLiteral("Закрыть"), QStringLiteral("Close")},
        {"main", "CountBots1", QStringLiteral("Считать ботов отдельно"),
         QStringLiteral("Count bots apart")},
        {"main", "Chart1", QStringLiteral("График игроков и пинга"),
         QStringLiteral("Players and ping chart")},
        {"main", "Console1", QStringLiteral("Консоль…"), QStringLiteral("Console…")},
        {"Console", "PasswordLabel", QStringLiteral("&Пароль:"), QStringLiteral("&Password:")},
        {"Console", "Remember", QStringLiteral("Запомнить для этого сервера"),
         QStringLiteral("Remember for this server")},
        {"Console", "Output", QStringLiteral("Вывод консоли"), QStringLiteral("Console output")},
        {"Console", "Command", QStringLiteral("Команда"), QStringLiteral("Command")},
        {"Console", "Send", QStringLiteral("Отправить"), QStringLiteral("Send")},
        {"Console", "StatusButton", QStringLiteral("Статус"), QStringLiteral("Status")},
        {"Console", "RestartButton", QStringLiteral("Рестарт раунда"),
         QStringLiteral("Restart round")},
        {"Console", "MapLabel", QStringLiteral("&Карта:"), QStringLiteral("&Map:")},
        {"Console", "ChangeMap", QStringLiteral("Сменить карту"), QStringLiteral("Change map")},
        {"main", "ForgetPasswords1", QStringLiteral("Забыть пароли"),
         QStringLiteral("Forget passwords")},
        {"main", "Recent1", QStringLiteral("Недавние серверы"), QStringLiteral("Recent servers")},
        {"main", "Recent2", QStringLiteral("Недавние серверы"), QStringLiteral("Recent servers")},
        {"main", "AddWatch1", QStringLiteral("Добавить в список серверов"),
         QStringLiteral("Add to watch list")},
        // The names a screen reader gives the fields and grids, which show no caption.
        {"main", "SG", QStringLiteral("Найденные серверы"), QStringLiteral("Servers found")},
        {"main", "sg2", QStringLiteral("Серверы из списка"), QStringLiteral("Watched servers")},
        {"main", "FilterField", QStringLiteral("Фильтр"), QStringLiteral("Filter")},
        {"Sett", "Edit1", QStringLiteral("Первое число адреса"),
         QStringLiteral("First number of the address")},
        {"Sett", "Edit2", QStringLiteral("Второе число адреса"),
         QStringLiteral("Second number of the address")},
        {"Sett", "subF", QStringLiteral("Подсети с"), QStringLiteral("Subnets from")},
        {"Sett", "subT", QStringLiteral("Подсети по"), QStringLiteral("Subnets to")},
        {"Sett", "compF", QStringLiteral("Компьютеры с"), QStringLiteral("Computers from")},
        {"Sett", "compT", QStringLiteral("Компьютеры по"), QStringLiteral("Computers to")},
        {"Setth", "Edit1", QStringLiteral("Параметры запуска hl.exe"),
         QStringLiteral("hl.exe launch parameters")},
        {"Setth2", "Edit1", QStringLiteral("Параметры запуска hl2.exe"),
         QStringLiteral("hl2.exe launch parameters")},
        {"CDF", "Edit1", QStringLiteral("Директория C-Death"), QStringLiteral("C-Death folder")},
        {"FindPlayer", "FindText", QStringLiteral("Имя игрока"), QStringLiteral("Player's name")},
        {"FindPlayer", "Results", QStringLiteral("Найденные игроки"),
         QStringLiteral("Players found")},
        {"Friends", "FriendsList", QStringLiteral("Друзья"), QStringLiteral("Friends")},
        {"Friends", "FriendName", QStringLiteral("Имя друга"), QStringLiteral("Friend's name")},
    };
    return captions;
}

// Finds a component by its object name anywhere below `window`, or gives null. The search goes
// depth first, in the order of children(): a child is compared before its own descendants, but all
// that lies under it comes before its next sibling. So if a name occurs twice in a window, a deep
// match under an earlier child wins over a later direct child; names should be unique within one
// window. `window` itself is not compared.
QObject* FindComponent(QObject* window, const QString& name) {
    for (QObject* child : window->children()) {
        // Null for children that are not widgets, such as actions and layouts. They pass the test
        // below and are searched like the rest, which is how the rows for menu entries find their
        // QAction.
        const auto* widget = qobject_cast<QWidget*>(child);
        // A dialog with a parent is a child object and yet a window of its own. Without this test
        // a search for "Label1" could end in such a dialog and caption the wrong label. Menus are
        // let through although they are popup windows to Qt, because the menus and the actions
        // they own belong to the window that is being captioned.
        if (widget && widget->isWindow() && !qobject_cast<const QMenu*>(widget)) {
            continue;  // another window's components are its own
        }
        if (child->objectName() == name) {
            return child;
        }
        // The same search one level down, with the same rule for windows inside it. A null result
        // means that this branch lacks the name, and the loop goes on with the next child.
        if (QObject* found = FindComponent(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Switches to Russian at once for what the scope holds. Windows left out of it keep their captions
// until ApplyCaptions runs for them, though Texts() already gives the Russian wording.
void SetRussian(const LanguageScope& scope) {
    SetLanguage(Language::Russian, scope);
}

// The English counterpart, with the same rules for the scope. It also clears the mark of the
// Russian item when both items are given.
void SetEnglish(const LanguageScope& scope) {
    SetLanguage(Language::English, scope);
}

}  // namespace vistral::app
