/*
 * Keeps one dialog maker per tool in a table, filled by registration and called anew for each
 * dialog requested.
 */
#include "app/listwindow/ListWindowTools.h"

namespace qv {

namespace {

constexpr std::size_t kToolCount = static_cast<std::size_t>(ListTool::Count);

std::array<ListToolMaker, kToolCount>& ToolMakers() {
    static std::array<ListToolMaker, kToolCount> makers{};
    return makers;
}

}  // namespace

void RegisterListTool(ListTool tool, ListToolMaker maker) {
    const auto slot = static_cast<std::size_t>(tool);
    if (slot < kToolCount) ToolMakers()[slot] = std::move(maker);
}

std::unique_ptr<QDialog> MakeListTool(ListTool tool, QWidget* listWindow) {
    const auto slot = static_cast<std::size_t>(tool);
    // The range test must come first, as it guards the index after it.
    if (slot >= kToolCount || !ToolMakers()[slot]) return nullptr;
    // The caller owns the dialog, even though the maker also receives listWindow.
    return std::unique_ptr<QDialog>(ToolMakers()[slot](listWindow));
}

}  // namespace qv
