// The spectrum readers' fuzz target's seed corpus, run as an ordinary test:
// the target aborts on a crash, an accepted spectrum out of limits, or one
// that does not read back the same from each format.
#include "support/FuzzCorpus.h"

namespace {

TEST(SpectrumCorpus, EverySeedIsReadOrRefusedAndReadsBack) { ExpectEverySeedPasses(SPECTRUM_CORPUS); }

}  // namespace
