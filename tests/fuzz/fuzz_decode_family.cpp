// libFuzzer target: one family's messages through the real link and code table, as the
// dispatcher calls its decoder (FamilyFuzz.h). Built once per family; KELVAN_FUZZ_FAMILY
// names it (a FamilySet::Family).

#include "FamilyFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    return FamilyFuzz::run(FamilySet::Family(KELVAN_FUZZ_FAMILY), data, size);
}
