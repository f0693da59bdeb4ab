// Linked into the program itself: hands the list window's factory the category search before main.
#include "search/CtgrySch.h"

namespace {
const bool ctgrySchRegistered = (qv::RegisterFormMaker(qv::FormKind::CategorySearch, qv::MakeCategorySearch), true);
}  // namespace
