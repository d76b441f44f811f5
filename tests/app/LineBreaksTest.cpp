#include "app/LineBreaks.h"

#include <gtest/gtest.h>

#include <utility>

namespace vistral::app {
namespace {

// Both orders of CR and LF, and each alone, are one line break.
TEST(LineBreaks, EitherOrderIsOneBreak) {
    const std::pair<QString, QString> cases[] = {
        {"a\n\rb", "a\nb"},     {"a\r\nb", "a\nb"},       {"a\nb", "a\nb"},
        {"a\rb", "a\nb"},       {"a\n\r\n\rb", "a\n\nb"}, {"a\n\nb", "a\n\nb"},
        {"\n\rlead", "\nlead"}, {"end\r\n", "end\n"},     {"plain", "plain"},
    };
    for (const auto& [text, shown] : cases) {
        EXPECT_EQ(OneLineBreak(text), shown) << text.toStdString();
    }
}

}  // namespace
}  // namespace vistral::app
