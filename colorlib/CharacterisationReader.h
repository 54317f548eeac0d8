// Reader of characterisation text files ("BEGIN_DATA_FORMAT" ... "BEGIN_DATA"): measured
// PCS values for the nodes of a regular grid of device values.
#pragma once

#include <istream>

namespace vcm {

struct SideState;

// Fills a table-based input side from the text: 0, 19 for a header or row that ends
// early, lacks a value or describes a grid this reader does not take, 2 for memory.
int ReadCharacterisation(std::istream& in, SideState& side);

} // namespace vcm
