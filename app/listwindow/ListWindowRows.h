// The list window's rows as the copy and the export windows choose their range from them.
#pragma once

#include <memory>

#include "app/shared/RecordRange.h"

namespace qv {

class TAddressList;

// Rows and selection of the list; a list that has closed reads as empty.
std::unique_ptr<IAdrsCopyRows> ListWindowRowsOf(TAddressList* list);

}  // namespace qv
