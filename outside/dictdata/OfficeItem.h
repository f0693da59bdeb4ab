// The large-office item that both the postal-code and the address dictionary fill.
#pragma once

#include <cstddef>

namespace dicapi {

#pragma pack(push, 1)
struct TOfficeItem {
    char NameKana[62];
    char Name[62];
};
#pragma pack(pop)
static_assert(sizeof(TOfficeItem) == 124 && offsetof(TOfficeItem, Name) == 62);

}  // namespace dicapi
