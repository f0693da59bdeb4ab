// Opening the route forms for an entry, as the entry editor's route button does.
#pragma once

#include <cstdint>
#include <memory>

#include "maplinks/RouteMain.h"

class QWidget;

namespace qv {

// The form of route program rootSoft (0 駅すぱあと, 1 乗換案内) over owner for a position in ms
// (0 = none), its nearest stations found, ready to be shown; nullptr when the program is missing,
// no station lies near (both said over owner) or rootSoft is outside 0-1.
std::unique_ptr<TRouteMain> MakeRouteForm(QWidget* owner, int rootSoft, std::int32_t latitude, std::int32_t longitude);

// Opens that form modally and releases it.
void ShowRouteForm(QWidget* owner, int rootSoft, std::int32_t latitude, std::int32_t longitude);

}  // namespace qv
