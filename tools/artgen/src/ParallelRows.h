#pragma once
// Splits row-wise work over the machine's cores. Each row is a pure function of
// its index, so the result does not depend on how rows are shared out.
#include <functional>

namespace artgen {

void ParallelRows(int rows, const std::function<void(int)>& work);

} // namespace artgen
