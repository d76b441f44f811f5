/*
 * Answers the launch's calls with the program's prompts, window hooks and timer. Most methods only
 * turn the text into a QString and pass it on, or run one hook. Password does more: it fills the
 * prompt from the password vault and reports the answer back to the vault before returning it. The
 * free functions at the end turn a grid row, the settings and the interface texts into the
 * launch's own structures.
 */
#include "app/GameLaunchHost.h"

#include <QTimer>

#include "launch/ArgumentCheck.h"
#include "ui/ShownText.h"

namespace vistral::app {
namespace {

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace

GameLaunchHost::GameLaunchHost(Prompts& prompts, Window window, QObject& context,
                               PasswordVault& passwords)
    : prompts_(prompts), window_(std::move(window)), context_(context), passwords_(passwords) {}

void GameLaunchHost::Error(const std::string& text) {
    prompts_.Error(Q(text));
}

void GameLaunchHost::Warning(const std::string& text) {
    prompts_.Warning(Q(text));
}

bool GameLaunchHost::Confirm(const std::string& text) {
    return prompts_.Confirm(Q(text));
}

void GameLaunchHost::Message(const std::string& text) {
    prompts_.Message(Q(text));
}

std::optional<std::string> GameLaunchHost::Password(const std::string& caption,
                                                    const std::string& label,
                                                    const std::string& server) {
    const QString address = Q(server);
    const PasswordOffer offer = passwords_.Offer(PasswordPurpose::Join, address);
    const InterfaceTexts& t = Texts();
    const std::optional<PasswordAnswer> answer =
        prompts_.TickedPassword({.caption = Q(caption),
                                 .label = Q(label),
                                 .password = offer.password,
                                 .tick = t.sRememberPassword,
                                 .ticked = offer.remembered,
                                 .note = offer.sayRunOnly ? t.sPasswordsRunOnly : QString()});
    // No answer differs from an empty one: here the vault is left alone and the launch gets
    // nothing, while an empty password goes on below.
    if (!answer) {
        return std::nullopt;
    }
    std::string typed = answer->password.toStdString();
    // One the launch refuses changes nothing kept: it would only be refused again.
    if (!launch::HasControlCharacter(typed)) {
        passwords_.Confirmed(PasswordPurpose::Join, address, answer->password, answer->ticked);
    }
    // Returned whether or not the vault was told; turning down a control character is left to the
    // launch.
    return typed;
}

// The window hooks are run without a check. closeDetails, minimise, restore and closeMain have no
// default and must be set, since calling an empty std::function throws; joining and anticheatOff
// default to doing nothing.
void GameLaunchHost::CloseDetails() {
    window_.closeDetails();
}

void GameLaunchHost::Minimise() {
    window_.minimise();
}

void GameLaunchHost::Restore() {
    window_.restore();
}

void GameLaunchHost::CloseMain() {
    window_.closeMain();
}

void GameLaunchHost::After(std::chrono::milliseconds delay, std::function<void()> then) {
    // With context_ as the receiver, Qt runs the step in that object's thread and drops it if the
    // object is destroyed before the delay is over.
    QTimer::singleShot(delay, &context_, std::move(then));
}

void GameLaunchHost::Joining() {
    window_.joining();
}

bool GameLaunchHost::WarningWithTick(const std::string& text, const std::string& tick) {
    return prompts_.WarningWithTick(Q(text), Q(tick));
}

void GameLaunchHost::AnticheatOff() {
    window_.anticheatOff();
}

// The cells fill LaunchRow by position, so their order must follow its fields; two strings swapped
// would still compile.
launch::LaunchRow LaunchRowOf(const GridRow& row) {
    const auto cell = [&row](GridColumn c) { return Cell(row, c); };
    // The map is only shown; the folder goes to the launch as the server sent it, to be
    // checked there before it can become an argument.
    return {cell(GridColumn::Address),
            ui::ShownText::FromServer(cell(GridColumn::Map)).Plain().toStdString(),
            cell(GridColumn::Players),
            cell(GridColumn::Password),
            cell(GridColumn::GameFolder),
            cell(GridColumn::Engine)};
}

launch::LaunchSettings LaunchSettingsOf(const MainSettings& s) {
    // C++ wants these names in the order LaunchSettings declares them, and a field left out here
    // takes its default silently.
    return {.conf = s.conf,
            .CDRun = s.CDRun,
            .Eoc = s.Eoc,
            .Path = s.Path.toStdString(),
            .Param = s.Param.toStdString(),
            .Path2 = s.Path2.toStdString(),
            .Param2 = s.Param2.toStdString(),
            .cdp = s.cdp.toStdString(),
            .Steam = s.Steam,
            .Steam2 = s.Steam2,
            .SteamPath = s.SteamPath.toStdString(),
            .SteamPath2 = s.SteamPath2.toStdString()};
}

launch::LaunchTexts LaunchTextsOf(const InterfaceTexts& t) {
    // Matched to LaunchTexts by position alone. A text added or moved there must be added or moved
    // here at the same place, or the user reads the wrong message.
    return {t.sServerFull.toStdString(),
            t.sConnectToServer.toStdString(),
            t.sMapLabel.toStdString(),
            t.sPlayersLabel.toStdString(),
            t.sEnterPassword.toStdString(),
            t.sPasswordPrompt.toStdString(),
            t.sAnticheatPathNotFound.toStdString(),
            t.sAnticheatNotRunning.toStdString(),
            t.sLaunchError.toStdString(),
            t.sBadGameFolder.toStdString(),
            t.sPasswordControlCharacter.toStdString(),
            t.sWineNotFound.toStdString(),
            t.sProgramNotOnPath.toStdString(),
            t.sDontWarnAgain.toStdString()};
}

}  // namespace vistral::app
