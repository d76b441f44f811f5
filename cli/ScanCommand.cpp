#include "cli/ScanCommand.h"

#include <iostream>

#include "cli/Arguments.h"
#include "cli/EngineRun.h"
#include "cli/ReplyJson.h"
#include "query/NameCache.h"
#include "query/StringWork.h"
#include "scan/ScanPass.h"
#include "scan/WatchListFile.h"
#include "scan/WholeNumber.h"

namespace vistral::cli {
namespace {

constexpr std::chrono::seconds kCommandLineNameWait{10};

// "C" or "C1-C2", each a number from 0 to 255.
std::pair<std::string, std::string> ParseSpan(const std::string& text, const std::string& spec) {
    const auto number = [&](const std::string& part) {
        if (!WholeNumberWithin(part, 0, 255, NumberStyle::Digits)) {
            throw UsageError("--sweep: not A.B.C1-C2.D1-D2: " + spec);
        }
        return part;
    };
    const std::size_t dash = text.find('-');
    if (dash == std::string::npos) {
        return {number(text), number(text)};
    }
    return {number(text.substr(0, dash)), number(text.substr(dash + 1))};
}

SweepRange ParseSweep(const std::string& spec) {
    if (FieldCount(spec, '.') != 4 || spec.find("..") != std::string::npos || spec.front() == '.' ||
        spec.back() == '.') {
        throw UsageError("--sweep: not A.B.C1-C2.D1-D2: " + spec);
    }
    SweepRange range;
    range.ip1 = ParseSpan(ExtractField(spec, 1, '.'), spec).first;
    range.ip2 = ParseSpan(ExtractField(spec, 2, '.'), spec).first;
    std::tie(range.subF, range.subT) = ParseSpan(ExtractField(spec, 3, '.'), spec);
    std::tie(range.compF, range.compT) = ParseSpan(ExtractField(spec, 4, '.'), spec);
    return range;
}

}  // namespace

int ScanCommand(const std::vector<std::string>& args) {
    ScanPassInputs inputs;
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
            if (!entries) {
                throw RunError("--monitor: cannot read " + file);
            }
            inputs.mode = ScanMode::Monitor;
            inputs.monitor = std::move(*entries);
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

    if (inputs.mode == ScanMode::Monitor) {
        // One pass is all there is: give the names the time a resolver takes to
        // give up (two tries of 5 s), not the window's short wait.
        std::vector<std::string> hosts;
        for (const std::string& entry : inputs.monitor) {
            hosts.push_back(ExtractField(entry, 1, ':'));
        }
        HostNames().Await(hosts, kCommandLineNameWait);
    }

    EngineRun run;
    run.Start();
    RunScanPass(inputs, run.Engine().Udp(), run.Engine().Clock());
    run.Collect(std::chrono::milliseconds(wait));
    run.Stop();
    const std::vector<std::string> rows = run.Found().TakeSorted();
    for (const std::string& row : rows) {
        const ServerFields fields = SplitServerRow(row);
        std::cout << ServerJson(run.TypeOf(fields[Field::Address]), fields, true) << "\n";
    }
    if (stats) {
        std::cerr << run.StatsJson(rows.size()) << "\n";
    }
    return 0;
}

}  // namespace vistral::cli
