#include "cli/PlayersCommand.h"

#include <condition_variable>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <span>
#include <thread>

#include "cli/Arguments.h"
#include "cli/EngineRun.h"
#include "cli/Json.h"
#include "query/PlayerSearch.h"
#include "query/ServerRow.h"
#include "scan/ServerGrid.h"

namespace vistral::cli {
namespace {

// The matching players of each server, in the order the servers answered, as
// many as the search keeps. A server with a player to print is handed to
// `named`, once, when its reply comes: only its name is wanted of it.
class CollectedPlayers : public PlayerSearchSink {
  public:
    explicit CollectedPlayers(std::function<void(const Endpoint&)> named)
        : named_(std::move(named)) {}
    void ServerAnswered(const Endpoint& server, std::vector<Player> matching) override {
        if (!matching.empty()) {
            named_(server);
        }
        const std::lock_guard lock(mutex_);
        if (!matching.empty()) {
            ++named_count_;
        }
        for (Player& player : matching) {
            found_.emplace_back(server, std::move(player));
        }
    }
    void ResultsCut() override {
        const std::lock_guard lock(mutex_);
        cut_ = true;
    }
    void SearchFinished(std::size_t answered, std::size_t asked) override {
        const std::lock_guard lock(mutex_);
        answered_ = answered;
        asked_ = asked;
        finished_ = true;
        done_.notify_all();
    }
    void WaitFinished() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return finished_; });
    }
    std::vector<std::pair<Endpoint, Player>> Found() const {
        const std::lock_guard lock(mutex_);
        return found_;
    }
    std::size_t Answered() const {
        const std::lock_guard lock(mutex_);
        return answered_;
    }
    bool Cut() const {
        const std::lock_guard lock(mutex_);
        return cut_;
    }
    // Servers handed to `named`.
    std::size_t Named() const {
        const std::lock_guard lock(mutex_);
        return named_count_;
    }

  private:
    std::function<void(const Endpoint&)> named_;
    mutable std::mutex mutex_;
    std::condition_variable done_;
    std::vector<std::pair<Endpoint, Player>> found_;
    std::size_t answered_ = 0;
    std::size_t asked_ = 0;
    std::size_t named_count_ = 0;
    bool cut_ = false;
    bool finished_ = false;
};

}  // namespace

int PlayersCommand(const std::vector<std::string>& args) {
    std::vector<HostPort> hosts;
    std::string needle;
    int wait = 1000;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--find") {
            needle = OptionValue(args, i);
        } else if (args[i] == "--wait") {
            wait = ParseWait(OptionValue(args, i));
        } else if (!args[i].starts_with("--")) {
            hosts.push_back(ParseServerArgument(args[i], "players"));
        } else {
            throw UsageError("players: unexpected argument " + args[i]);
        }
    }
    if (hosts.empty()) {
        throw UsageError("players: no HOST[:PORT] given");
    }
    std::vector<Endpoint> servers;
    for (const HostPort& host : hosts) {
        const auto address = ParseOrResolve(host.host);
        if (!address) {
            throw RunError("players: cannot resolve " + host.host);
        }
        servers.push_back(Endpoint{*address, host.port});
    }
    std::vector<HostPort>().swap(hosts);  // the servers are all that is needed of them

    // The engine gives the names of the servers whose players are printed, and
    // of no other: it asks a server for its information once its players reply
    // holds a match. Only the names are printed: no echo is asked for a ping
    // nobody reads.
    EngineRun run(nullptr, QueryEngine::Echo::Never);
    run.Start();
    CollectedPlayers collected([&run](const Endpoint& server) {
        static constexpr std::string_view kQueries[]{kInfoStringQuery, kEngineInfoQuery};
        const sockaddr_in target = ToSockaddr(server);
        run.Engine().Clock().InfoQuerySent(server);
        run.Engine().Udp().SendBatch(std::span(&target, 1), kQueries);
    });
    const PlayerSearchLimits limits{.perServer = std::chrono::milliseconds(wait)};
    PlayerSearch search(std::move(servers), needle, collected, limits);
    if (!search.Start()) {
        throw RunError("players: " + search.Udp().OpenError());
    }
    collected.WaitFinished();
    search.Stop();
    // The last names were asked as the last replies came: each server has the
    // time it had for its players to give its name.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
    while (run.Found().Size() < collected.Named() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    run.Collect(std::chrono::milliseconds(0));
    run.Stop();

    std::map<std::string, std::string, std::less<>> names;
    for (const std::string& row : run.Found().Snapshot()) {
        names.emplace(std::string(RowKey(row)), RowToServer(row).Info.ServerName);
    }
    for (const auto& [server, player] : collected.Found()) {
        JsonObject line;
        line.Text("player", player.name)
            .Number("score", player.frags)
            .Text("server", server.Text());
        if (const auto name = names.find(server.Text()); name != names.end()) {
            line.Text("name", name->second);
        }
        line.Bool("cut", player.nameCut);
        std::cout << line.Str() << "\n";
    }
    std::cerr << "vistral-query: players: " << collected.Answered() << " of " << search.Servers()
              << " servers answered";
    if (collected.Cut()) {
        std::cerr << ", first " << limits.mostPlayers << " players printed";
    }
    std::cerr << "\n";
    return 0;
}

}  // namespace vistral::cli
