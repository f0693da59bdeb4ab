/*
 * Window makers sit in one table indexed by FormKind, which RegisterFormMaker fills and the
 * factory reads when it is asked for a window. Modeless windows are tracked apart from it, once
 * they are handed to Set. Set turns on Qt's delete-on-close attribute and Get tests that same
 * attribute, so closing and notifying, which reach windows through Get or As, pass over one that
 * has already closed. Closing stops at the first refusal.
 */
#include "app/listwindow/ListWindowForms.h"

#include <functional>

namespace qv {

namespace {

// Indexed by Slot, so the names must stay in FormKind's order; a kind added without a name would
// leave a null pointer at the end.
constexpr std::array<const char*, kFormKindCount> kFormNames = {
    "NameAdrsSearch", "CategorySearch", "DataInquiry",  "AddressCopy",  "FileExport",
    "MarkExport",     "ListPrint",      "LayoutForm",   "LabelForm",    "DesignForm",
    "BatchChange",    "FileImport",     "BackupData",   "RestoreData",  "OptimizeData",
    "ConvertKykbn",   "ConvertAdrsPos", "RepairIndex",  "InfoDialog",   "Environment",
    "SwitchAdminMode", "VersionInfo",
};

constexpr std::size_t Slot(FormKind kind) { return static_cast<std::size_t>(kind); }

// One maker per window of this build, put in by the rooms and folders above the list window
// (RegisterFormMaker) before the program's first window opens.
std::array<FormMaker, kFormKindCount>& FormMakers() {
    // Built on first call, so a maker registered during static initialisation of another unit
    // still finds the table ready.
    static std::array<FormMaker, kFormKindCount> makers{};
    return makers;
}

// Both methods index the table unchecked: kind must be below Count.
class ProgramFactory final : public TFormFactory {
public:
    bool Has(FormKind kind) const override { return static_cast<bool>(FormMakers()[Slot(kind)]); }
    QWidget* Create(FormKind kind, QWidget* owner) override {
        const FormMaker& make = FormMakers()[Slot(kind)];
        return make ? make(owner) : nullptr;
    }
};

}  // namespace

void RegisterFormMaker(FormKind kind, FormMaker maker) {
    // A later registration for the same kind replaces the earlier one.
    if (Slot(kind) < kFormKindCount) FormMakers()[Slot(kind)] = std::move(maker);
}

const char* FormName(FormKind kind) { return Slot(kind) < kFormKindCount ? kFormNames[Slot(kind)] : ""; }

TFormFactory& ProgramFormFactory() {
    static ProgramFactory factory;
    return factory;
}

// ----- TModelessWindows ---------------------------------------------------------------------------

// A window that closed has Qt clear its free-on-close mark just before it schedules the window's
// deletion; until then the window object still exists but no longer counts as open.
QWidget* TModelessWindows::Get(FormKind kind) const {
    if (!IsModeless(kind)) return nullptr;
    // The QPointer turns null when the window is destroyed, however that happens.
    QWidget* w = windows_[Slot(kind)].data();
    return w && w->testAttribute(Qt::WA_DeleteOnClose) ? w : nullptr;
}

void TModelessWindows::Set(FormKind kind, QWidget* window) {
    // Also the bounds check: windows_ has slots for kinds 0 to 9 only, and BatchChange is 10.
    if (!IsModeless(kind)) return;
    if (window) window->setAttribute(Qt::WA_DeleteOnClose, true);
    windows_[Slot(kind)] = window;
}

// A kind with no open window, modal kinds included, counts as closed.
bool TModelessWindows::Close(FormKind kind) {
    QWidget* w = Get(kind);
    if (!w) return true;
    if (!w->close()) return false;
    // Cleared by hand because Qt deletes the window later, not inside close().
    windows_[Slot(kind)] = nullptr;
    return true;
}

bool TModelessWindows::CloseAllForms() {
    for (FormKind kind : {FormKind::NameAdrsSearch, FormKind::CategorySearch, FormKind::DataInquiry,
                          FormKind::AddressCopy, FormKind::FileExport, FormKind::MarkExport, FormKind::ListPrint}) {
        // Windows closed before a refusal stay closed.
        if (!Close(kind)) return false;
    }
    return ClosePrintEditors(kKeepNone);
}

bool TModelessWindows::ClosePrintEditors(int keep) {
    if (keep != kKeepLayout && !Close(FormKind::LayoutForm)) return false;
    const ILabelEditor* label = As<ILabelEditor>(FormKind::LabelForm);
    const bool cardMode = label && label->IsCardMode();
    if (Get(FormKind::LabelForm)) {
        // With keep = kKeepCard (3), an editor in card mode gives 3 and stays, while one in label
        // mode gives 2 and is asked to close.
        const int kindOfLabel = cardMode ? kKeepCard : kKeepLabel;
        if (keep != kindOfLabel && !Close(FormKind::LabelForm)) return false;
    }
    if (keep != kKeepDesign && !Close(FormKind::DesignForm)) return false;
    return true;
}

void TModelessWindows::UpdateDataRange() const {
    for (FormKind kind : {FormKind::AddressCopy, FormKind::FileExport, FormKind::MarkExport, FormKind::ListPrint}) {
        if (auto* w = As<IDataRangeWindow>(kind)) w->UpdateDataRange();
    }
}

void TModelessWindows::ListChanged() const {
    for (FormKind kind : {FormKind::LayoutForm, FormKind::LabelForm}) {
        if (auto* w = As<IPrintEditor>(kind)) w->ListChanged();
    }
}

void TModelessWindows::RecordsChanged(const std::vector<std::int32_t>& recNos) const {
    for (FormKind kind : {FormKind::LayoutForm, FormKind::LabelForm}) {
        if (auto* w = As<IPrintEditor>(kind)) w->RecordsChanged(recNos);
    }
}

void TModelessWindows::RecordsDeleted(const std::vector<std::int32_t>& recNos) const {
    for (FormKind kind : {FormKind::LayoutForm, FormKind::LabelForm}) {
        if (auto* w = As<IPrintEditor>(kind)) w->RecordsDeleted(recNos);
    }
}

}  // namespace qv
