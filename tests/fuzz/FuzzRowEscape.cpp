// Row escaping on arbitrary texts, and whole rows of 15 arbitrary fields.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "query/ServerRow.h"
#include "query/StringWork.h"

namespace {

using namespace vistral;

void CheckEscape(std::string_view text) {
    const std::string stored = EscapeRowText(text);
    VISTRAL_FUZZ_CHECK(!stored.empty());
    VISTRAL_FUZZ_CHECK(stored.find(kRowSeparator) == std::string::npos);
    VISTRAL_FUZZ_CHECK(UnescapeRowText(stored) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CheckEscape(bytes);
    // Stored text that was never escaped (a damaged row) must still unescape
    // without reading past its end, and never grow.
    VISTRAL_FUZZ_CHECK(UnescapeRowText(bytes).size() <= size);

    FuzzedDataProvider provider(data, size);
    ServerFields fields;
    for (std::string& text : fields.texts) {
        text = provider.ConsumeRandomLengthString(64);
        CheckEscape(text);
    }
    const ServerRow row = JoinServerRow(fields);
    VISTRAL_FUZZ_CHECK(FieldCount(row, kRowSeparator) == kRowFieldCount);
    VISTRAL_FUZZ_CHECK(SplitServerRow(row) == fields);
    VISTRAL_FUZZ_CHECK(RowKey(row) == EscapeRowText(fields[Field::Address]));
    VISTRAL_FUZZ_CHECK(RowField(row, Field::Ping) == fields[Field::Ping]);
    return 0;
}
