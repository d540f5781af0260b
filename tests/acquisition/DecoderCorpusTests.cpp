// The decoder fuzz target's seed corpus, run as an ordinary test: each seed
// is decoded whole and cut, and the target aborts on any difference or any
// read aimed outside the receive areas.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

TEST(DecoderCorpus, EverySeedDecodesAlikeWholeAndCut) {
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(DECODER_CORPUS)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream file(entry.path(), std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    ++seeds;
  }
  EXPECT_GT(seeds, 0) << "the corpus is missing";
}

}  // namespace
