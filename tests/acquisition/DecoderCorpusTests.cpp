// The decoder fuzz target's seed corpus, run as an ordinary test: each seed
// is decoded whole and cut, and the target aborts on any difference, on any
// read aimed outside the receive areas, or on a whole answer after a quiet
// gap that is not decoded exactly.
#include "support/FuzzCorpus.h"

namespace {

TEST(DecoderCorpus, EverySeedDecodesAlikeWholeAndCut) { ExpectEverySeedPasses(DECODER_CORPUS); }

}  // namespace
