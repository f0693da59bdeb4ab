// The data exchange and maintenance windows as the list window makes them.
#pragma once

namespace qv {

// Registers their makers with the program's form factory.
void RegisterDataExchangeForms();

}  // namespace qv
