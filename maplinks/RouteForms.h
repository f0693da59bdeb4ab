// Opening the route forms for an entry, as the entry editor's route button does.
#pragma once

#include <cstdint>

class QWidget;

namespace qv {

// Opens the form of route program rootSoft (0 駅すぱあと, 1 乗換案内) modally over owner for a
// position in ms (0 = none) and releases it. Values outside 0-1 do nothing.
void ShowRouteForm(QWidget* owner, int rootSoft, std::int32_t latitude, std::int32_t longitude);

}  // namespace qv
