// Linked into the program itself: hands the list window's factory the name-and-address search.
#include "search/NmAdSch.h"

namespace {
const bool nmAdSchRegistered = (qv::RegisterFormMaker(qv::FormKind::NameAdrsSearch, qv::MakeNameAdrsSearch), true);
}  // namespace
