/*
 * Runs one scan pass and prints a JSON line for each server found. The arguments fill one
 * ScanPassInputs, with exactly one mode among sweep, broadcast and monitor. The engine is started,
 * the pass sends through its socket and clock, replies are collected for the wait time, and the
 * engine is stopped before the sorted rows are taken. Rows go to stdout and the optional
 * statistics to stderr, so the two streams can be read apart.
 */
#include "cli/ScanCommand.h"

#include <cstring>
#include <iostream>

#include "cli/Arguments.h"
#include "cli/EngineRun.h"
#include "cli/Json.h"
#include "cli/ReplyJson.h"
#include "scan/ScanPass.h"
#include "scan/WatchListFile.h"
#include "scan/WholeNumber.h"

namespace vistral::cli {
namespace {

constexpr std::chrono::seconds kCommandLineNameWait{10};

// The four parts of A.B.C1-C2.D1-D2; the first two are one number each, the
// last two a number or a span. A bad one is named, with what is wrong with it.
SweepRange ParseSweep(const std::string& spec) {
    static constexpr const char* kOrdinal[] = {"first", "second", "third", "fourth"};
    // Builds the error without throwing it; each caller writes the throw itself.
    const auto bad = [&](const std::string& why) {
        return UsageError("--sweep " + spec + ": " + why);
    };
    std::vector<std::string> parts;
    // Empty parts are kept, so "10.0..1" still splits into four and is reported as having an empty
    // third part. The last part has no dot after it: npos as the length takes the rest of the
    // text.
    for (std::size_t from = 0;;) {
        const std::size_t dot = spec.find('.', from);
        parts.push_back(spec.substr(from, dot == std::string::npos ? dot : dot - from));
        if (dot == std::string::npos) {
            break;
        }
        from = dot + 1;
    }
    if (parts.size() != 4) {
        throw bad("not A.B.C1-C2.D1-D2: four parts separated by dots, not " +
                  std::to_string(parts.size()));
    }
    std::pair<std::string, std::string> spans[4];
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const std::string which = std::string("the ") + kOrdinal[i] + " part";
        if (part.empty()) {
            throw bad(which + " is empty");
        }
        const std::size_t dash = part.find('-');
        if (dash != std::string::npos && i < 2) {
            throw bad(which + " is one number, not a span: " + part);
        }
        // Returns the text as typed, because the range keeps its bounds as strings.
        const auto number = [&](const std::string& text) {
            if (!WholeNumberWithin(text, 0, 255, NumberStyle::Digits)) {
                throw bad(which + ": \"" + text + "\" is not a whole number from 0 to 255");
            }
            return text;
        };
        // A single number becomes a span from itself to itself. The split is at the first dash, so
        // "1-2-3" leaves "2-3" as the second number, which is refused.
        spans[i] = dash == std::string::npos
                       ? std::pair{number(part), part}
                       : std::pair{number(part.substr(0, dash)), number(part.substr(dash + 1))};
    }
    // For 10.0.1-3.7 this gives ip1 10, ip2 0, subF 1, subT 3, and both compF and compT 7.
    SweepRange range;
    range.ip1 = spans[0].first;
    range.ip2 = spans[1].first;
    std::tie(range.subF, range.subT) = spans[2];
    std::tie(range.compF, range.compT) = spans[3];
    return range;
}

// [{"interface":"","address":"255.255.255.255","sent":20},{"interface":"eth1",…,"error":"…"}]
std::string BroadcastSendsJson(const std::vector<BroadcastSends>& broadcasts) {
    std::string json = "[";
    for (const BroadcastSends& b : broadcasts) {
        JsonObject one;
        one.Text("interface", b.interface)
            .Text("address", Endpoint{b.address, 0}.Dotted())
            .Number("sent", static_cast<long long>(b.sent));
        // error holds an errno value, with 0 for none; the key appears only when there is
        // something to tell.
        if (b.error != 0) {
            one.Text("error", std::strerror(b.error));
        }
        if (json.size() > 1) {
            json += ',';
        }
        json += one.Str();
    }
    return json + "]";
}

}  // namespace

int ScanCommand(const std::vector<std::string>& args) {
    ScanPassInputs inputs;
    // Counts mode options rather than noting which were seen, so a repeated --sweep is refused
    // just like two different modes.
    int modes = 0;
    int wait = 1000;
    bool stats = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--sweep") {
            inputs.mode = ScanMode::Sweep;
            inputs.range = ParseSweep(OptionValue(args, i));
            ++modes;
        } else if (args[i] == "--broadcast") {
            inputs.mode = ScanMode::Broadcast;
            ++modes;
        } else if (args[i] == "--monitor") {
            const std::string& file = OptionValue(args, i);
            auto entries = LoadWatchList(file);
            // A file that cannot be read is a run failure, which main reports without the usage
            // text and with exit code 1.
            if (!entries) {
                throw RunError("--monitor: cannot read " + file);
            }
            inputs.mode = ScanMode::Monitor;
            // One pass is all there is: give the names the time a resolver
            // takes to give up (two tries of 5 s), not the window's short wait.
            inputs.nameWait = kCommandLineNameWait;
            inputs.monitor = std::move(*entries);
            inputs.monitor.shrink_to_fit();  // held while the replies come
            ++modes;
        } else if (args[i] == "--wait") {
            wait = ParseWait(OptionValue(args, i));
        } else if (args[i] == "--stats") {
            stats = true;
        } else {
            throw UsageError("scan: unknown argument " + args[i]);
        }
    }
    if (modes != 1) {
        throw UsageError("scan: give exactly one of --sweep, --broadcast, --monitor");
    }

    EngineRun run;
    // Must come before the pass, which sends through this engine's Udp() and Clock().
    run.Start();
    const ScanPassResult pass = RunScanPass(inputs, run.Engine().Udp(), run.Engine().Clock());
    // The watch list is sent to: its room is for the rows that come now.
    std::vector<std::string>().swap(inputs.monitor);
    // Ends the command before the wait, as a failed broadcast leaves no replies worth waiting for.
    if (const std::string why = BroadcastFailure(pass); !why.empty()) {
        throw RunError("--broadcast: cannot send to " + why);
    }
    // The wait starts once the pass has returned, so a long sweep does not use it up while
    // sending.
    run.Collect(std::chrono::milliseconds(wait));
    run.Stop();
    const std::vector<std::string> rows = run.Found().TakeSorted();
    // One set of fields for every row, and the lines written in large pieces.
    ServerFields fields;
    std::string lines;
    constexpr std::size_t kWriteSize = 64 << 10;
    for (const std::string& row : rows) {
        SplitServerRow(row, fields);
        // The reply type is not among the row's fields, so it is looked up in the run by the row's
        // key.
        lines += ServerJson(run.TypeOf(RowKey(row)), fields, true);
        lines += '\n';
        // Tested after a whole line is added, so a piece may exceed 65536 bytes by part of a line
        // but never splits one.
        if (lines.size() >= kWriteSize) {
            std::cout.write(lines.data(), static_cast<std::streamsize>(lines.size()));
            lines.clear();
        }
    }
    // Writes what is left below the threshold; with no rows this is zero bytes.
    std::cout.write(lines.data(), static_cast<std::streamsize>(lines.size()));
    if (stats) {
        JsonObject all;
        // Members puts the run's statistics at the top level of the object, so "broadcast" becomes
        // one more key beside them and not a level above.
        all.Members(run.StatsJson(rows.size()));
        if (inputs.mode == ScanMode::Broadcast) {
            all.Raw("broadcast", BroadcastSendsJson(pass.broadcasts));
        }
        std::cerr << all.Str() << "\n";
    }
    return 0;
}

}  // namespace vistral::cli
