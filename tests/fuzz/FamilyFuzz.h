#pragma once

#include "FamilySet.h"

#include <cstddef>
#include <cstdint>

// The harness of the family decoder targets: one program folder for the whole run, the
// real link on a fake transport, every family attached as the program attaches them.
//
// An input is text, one message a line: the line's first two characters name the code
// (one of the family's codes in hexadecimal; anything else picks one of them), the rest
// is sub-code and payload. Each becomes "CC" + code + rest + CR and goes through line
// assembly, the code table and the dispatcher to the family's decoder, as a line from the
// exchange would.
//
// After each input that changed the family, what it holds must be what a load from the
// tables shows (a stored value outside the range the table keeps reads back differently):
// the extensions, accounts and trunks record by record, as the load's own rules make each
// changed record from its row; the other families loaded again whole. Every value that
// changed in an array must be printable ASCII (the system parameters may also hold their
// Chinese display texts), every changed grid cell free of control characters. Any of
// these failing aborts: a finding.
namespace FamilyFuzz {

int run(FamilySet::Family family, const uint8_t *data, size_t size);

} // namespace FamilyFuzz
