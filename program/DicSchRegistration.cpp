// Linked into the program itself: hands the entry editor the dictionary search dialog before main.
#include <memory>

#include "app/shared/WorkArea.h"
#include "dictionaries/DicSch.h"
#include "entry/EntryFills.h"

namespace {

// The dialog as the entry editor drives it: created owned by the editor and centred on it, its
// message boxes owned by the editor while it is not shown.
class DicSearchAdapter final : public qv::IDicSearchDialog {
public:
    explicit DicSearchAdapter(QWidget* owner) : dialog_(new qv::TDicSearch(owner)) {
        qv::CenterFormOnOwner(dialog_.get(), owner);
        dialog_->SetOwnerHandle(owner);
    }
    void SetListHelpContext(int context) override { dialog_->SetListHelpContext(context); }
    void SetOptions(int pages, int lookInAddressBook, bool showSaveTel) override {
        dialog_->SetOptions(pages, lookInAddressBook, showSaveTel);
    }
    int StartSearch(int kind, const std::string& text) override { return dialog_->StartSearch(kind, text); }
    bool ExecModal() override { return dialog_->exec() == QDialog::Accepted; }
    int ResultKind() const override { return dialog_->ResultKind(); }
    int GetSelectedRecNo() const override { return dialog_->GetSelectedRecNo(); }
    void GetResult(qv::TDicFillResult& r) const override {
        qv::TDicSchResult s;
        dialog_->GetResult(s);
        r = qv::ToFillResult(s);
    }

private:
    std::unique_ptr<qv::TDicSearch> dialog_;
};

const bool dicSchRegistered = (qv::ProgramDicSearchMaker() =
                             [](QWidget* owner) -> std::unique_ptr<qv::IDicSearchDialog> {
                                 return std::make_unique<DicSearchAdapter>(owner);
                             },
                         true);

}  // namespace
