// The EXIF value texts behind DSCExifRationalToChar, DSCExifShortToChar and
// DSCExifLongToChar; every text fits DSCExifTextMax bytes with its NUL.
#pragma once

#include "camlib/Develib2.h"

namespace develib {

// Row of a camera model name (1..8), or 0 for any other name.
int ModelRow(const char* model);

void RationalText(uint32_t num, uint32_t den, char* out, int selector, const char* model, int language);
void ShortText(uint32_t value, char* out, int selector, const char* model, int language);
void LongText(uint32_t value, char* out, int selector, const char* model, int language);

} // namespace develib
