#pragma once
// How the Setup dialog reads the number of seagulls out of its free-text edit box.

#include <cstdint>
#include <string_view>

// Leading white space is skipped, then an optional "+" or "-", then decimal digits up to the
// first other character; whatever follows is ignored. No digits there gives 0. There is no
// range check: "0", "25" and "-3" come back as they are. A number beyond 32 bits saturates
// at the nearest end of the signed 32-bit range (-2147483648 or 2147483647), so a long row
// of nines stays the largest number the store can hold rather than wrapping to a negative.
int32_t EditTextToInt(std::string_view text);
