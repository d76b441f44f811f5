#include "cli/EngineRun.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <vector>

namespace vistral::cli {
namespace {

Endpoint At(const char* dotted, std::uint16_t port) {
    in_addr address{};
    inet_pton(AF_INET, dotted, &address);
    return Endpoint{address.s_addr, port};
}

// A row stored for the server: stored at once, as no echo is asked.
void Store(EngineRun& run, const Endpoint& server, ReplyKind kind) {
    ServerFields fields;
    fields[Field::Address] = server.Text();
    fields[Field::Name] = "Arena";
    run.Engine().Rows().Add(fields, server, kind);
}

// The type printed for a server is that of the latest reply its stored row was
// built from; a reply that is no server information names none.
TEST(EngineRunTypeOf, IsTheLatestInformationReplysType) {
    struct Case {
        std::vector<ReplyKind> stored;
        std::string_view type;
    };
    const Case cases[] = {
        {{ReplyKind::SourceInfo}, "I"},
        {{ReplyKind::InfoString, ReplyKind::GoldSrcInfo}, "m"},
        {{ReplyKind::GoldSrcInfo, ReplyKind::InfoString}, "i"},
        {{ReplyKind::SourceInfo, ReplyKind::Unknown}, "I"},
        {{ReplyKind::Unknown}, "unknown"},
        {{}, "unknown"},
    };
    for (const Case& c : cases) {
        EngineRun run(nullptr, QueryEngine::Echo::Never);
        // Servers stored before and after, whose entries sort around this one's.
        const Endpoint before = At("127.0.0.1", 27015);
        const Endpoint server = At("127.0.0.2", 27015);
        const Endpoint after = At("127.0.0.2", 27016);
        Store(run, after, ReplyKind::SourceInfo);
        for (const ReplyKind kind : c.stored) {
            Store(run, server, kind);
        }
        Store(run, before, ReplyKind::InfoString);
        EXPECT_EQ(run.TypeOf(server.Text()), c.type) << c.type;
        EXPECT_EQ(run.TypeOf(before.Text()), "i");
        EXPECT_EQ(run.TypeOf(after.Text()), "I");
        // Rows stored after a look-up are seen by the next.
        Store(run, server, ReplyKind::GoldSrcInfo);
        EXPECT_EQ(run.TypeOf(server.Text()), "m");
        EXPECT_EQ(run.TypeOf("127.0.0.3:27015"), "unknown");
        EXPECT_EQ(run.TypeOf("not an address"), "unknown");
    }
}

}  // namespace
}  // namespace vistral::cli
