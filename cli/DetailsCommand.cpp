/*
 * Asks one server for its players and rules and prints them with a summary as one JSON object.
 * CollectedDetails is the engine's sink for the two replies, while the server's own row arrives in
 * the run's found list. DetailsCommand starts the engine, sends the queries, polls both places
 * until all is there or the wait is over, and stops the engine before it decodes and prints. One
 * of the two replies is enough for exit status 0.
 */
#include "cli/DetailsCommand.h"

#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "cli/Arguments.h"
#include "cli/EngineRun.h"
#include "cli/Json.h"
#include "cli/ReplyJson.h"
#include "query/Details.h"
#include "query/Packets.h"
#include "scan/ServerGrid.h"

namespace vistral::cli {
namespace {

// Keeps the latest players and rules replies, as the details window would.
class CollectedDetails : public DetailsSink {
  public:
    // A later reply replaces the earlier one together with its flag, under one lock, so the flag
    // describes the datagram that is kept.
    void PlayersReceived(std::string datagram, Completeness completeness) override {
        const std::lock_guard lock(mutex_);
        players_ = std::move(datagram);
        playersPartial_ = completeness == Completeness::Partial;
    }
    void RulesReceived(std::string rulesText, Completeness completeness) override {
        const std::lock_guard lock(mutex_);
        rules_ = std::move(rulesText);
        rulesPartial_ = completeness == Completeness::Partial;
    }
    // What is printed is not all the server sent: a split reply lost a part.
    bool Partial() const {
        const std::lock_guard lock(mutex_);
        return playersPartial_ || rulesPartial_;
    }
    // Tests that both replies came, not that they list anything: a server with no players still
    // counts as having answered.
    bool Complete() const {
        const std::lock_guard lock(mutex_);
        return players_ && rules_;
    }
    bool Any() const {
        const std::lock_guard lock(mutex_);
        return players_ || rules_;
    }
    // Decoded from the kept datagram at each call; without a reply the list is empty, which is why
    // DetailsCommand asks Any() first.
    std::vector<Player> Players() const {
        const std::lock_guard lock(mutex_);
        return players_ ? DecodePlayers(*players_) : std::vector<Player>{};
    }
    std::vector<Rule> Rules() const {
        const std::lock_guard lock(mutex_);
        return rules_ ? DecodeRules(*rules_) : std::vector<Rule>{};
    }

  private:
    mutable std::mutex mutex_;
    std::optional<std::string> players_;
    std::optional<std::string> rules_;
    bool playersPartial_ = false;
    bool rulesPartial_ = false;
};

}  // namespace

int DetailsCommand(const std::vector<std::string>& args) {
    std::optional<HostPort> server;
    int wait = 1000;
    bool stats = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--wait") {
            // OptionValue moves i onto the value, so the loop does not take the number for the
            // server.
            wait = ParseWait(OptionValue(args, i));
        } else if (args[i] == "--stats") {
            stats = true;
        } else if (!server && !args[i].starts_with("--")) {
            server = ParseServerArgument(args[i], "details");
        } else {
            // Reached by an unknown option and also by a second server, since the branch above
            // accepts one only while none is set.
            throw UsageError("details: unexpected argument " + args[i]);
        }
    }
    if (!server) {
        throw UsageError("details: no HOST[:PORT] given");
    }
    const auto address = ParseOrResolve(server->host);
    if (!address) {
        throw RunError("details: cannot resolve " + server->host);
    }
    const Endpoint target{*address, server->port};

    // Declared before the run, and so destroyed after it: the run's destructor stops the engine,
    // which holds a pointer to this sink.
    CollectedDetails details;
    EngineRun run(&details);
    // Throws when the socket did not open, before anything is sent. The listener has to be running
    // for the replies below to be read.
    run.Start();
    // The server's own row gives the summary its game, map, secure flag and version.
    for (const std::string_view query : {kInfoStringQuery, kEngineInfoQuery}) {
        // The send time is noted before the datagram goes out, so that even a very quick reply
        // finds it recorded.
        run.Engine().Clock().InfoQuerySent(target);
        run.Engine().Udp().Send(target, query);
    }
    run.Engine().RequestDetails(target);
    const auto deadline = EngineRun::Clock::now() + std::chrono::milliseconds(wait);
    // Leaves early only when players, rules and the server's row are all there. With a wait of
    // 1000 and a server that sends no rules, the loop runs the full second and then goes on with
    // what came.
    while (!(details.Complete() && run.Found().Size() > 0) && EngineRun::Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // No further sleep, as the loop above has done the waiting. This lets replies already read be
    // handled and a row still waiting for its echo be stored, for at most twice the echo's wait.
    run.Collect(std::chrono::milliseconds(0));
    run.Stop();
    if (!details.Any()) {
        // Empty lists and a summary of empty texts would read as a server with
        // no players and no rules.
        if (stats) {
            std::cerr << run.StatsJson(run.Found().Size()) << "\n";
        }
        std::cerr << "vistral-query: details: no players or rules reply from " << server->Text()
                  << " within " << wait << " ms\n";
        return 1;
    }

    // Without a row this stays at its defaults, and the summary is made from the rules alone.
    SelectedServer selected;
    const std::vector<std::string> rows = run.Found().TakeSorted();
    if (!rows.empty()) {
        const TServer row = RowToServer(rows.front());
        selected = SelectedServer{row.Info.Description, row.Info.Map, row.Secure, row.VersionText};
    }
    // Decoded once, for both the summary and the printed list.
    const std::vector<Rule> rules = details.Rules();
    const DetailsSummary s = SummarizeDetails(rules, selected);
    const std::string summary = JsonObject()
                                    .Text("game", s.game)
                                    .Text("limits", s.limits)
                                    .Text("friendlyfire", s.friendlyfire)
                                    .Text("addons", s.addons)
                                    .Text("anticheat", s.anticheat)
                                    .Text("version", s.version)
                                    .Str();
    std::cout << JsonObject()
                     .Raw("players", PlayersArrayJson(details.Players()))
                     .Raw("rules", RulesArrayJson(rules))
                     .Raw("summary", summary)
                     .Bool("partial", details.Partial())
                     .Str()
              << "\n";
    if (stats) {
        std::cerr << run.StatsJson(rows.size()) << "\n";
    }
    return 0;
}

}  // namespace vistral::cli
