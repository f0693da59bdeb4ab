// The sender editor's postal-code look-up through the dictionary search dialog itself, over the
// dictionaries written from a small address master: the town chosen in the dialog fills the
// address, and the typed telephone number stays.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include "tests/dictionaries/DicFixture.h"
#include "dictionaries/DicSch.h"
#include "platform/QtText.h"
#include "printdialogs/Sender.h"
#include "tests/printdialogs/SenderTestFixture.h"

namespace qv {
namespace {

// The dialog as the editors drive it, over the test dictionaries.
class FixtureDicSearch final : public IDicSearchDialog {
public:
    // The page mask is written through a pointer into the test, so that variable has to outlive
    // the dialog. The book table is given as null, which leaves the search with the dictionaries
    // alone.
    FixtureDicSearch(QWidget* owner, int* pages) : pages_(pages) {
        TDicSearch::Environment env;
        env.exeFolder = testing::Dictionaries().bin;
        env.dicFolder = testing::Dictionaries().dic;
        env.kykbnFile = std::filesystem::path(G().gUserPath) / "Kykbn.dat";
        env.bookTable = [] { return static_cast<table::Table*>(nullptr); };
        dialog_ = std::make_unique<TDicSearch>(owner, env);
    }
    void SetListHelpContext(int context) override { dialog_->SetListHelpContext(context); }
    // Keeps a copy of the pages the form asked for, which the test checks later, and passes the
    // call on unchanged.
    void SetOptions(int pages, int book, bool save) override {
        *pages_ = pages;
        dialog_->SetOptions(pages, book, save);
    }
    int StartSearch(int kind, const std::string& text) override { return dialog_->StartSearch(kind, text); }
    bool ExecModal() override {
        // exec() blocks, so the press of the decision button is queued beforehand and runs once
        // the dialog's own event loop has started. The dialog is the timer's context, so the call
        // is dropped if the dialog is destroyed first.
        QTimer::singleShot(0, dialog_.get(), [d = dialog_.get()] { d->DecisionClick(); });
        return dialog_->exec() == QDialog::Accepted;
    }
    int ResultKind() const override { return dialog_->ResultKind(); }
    // The search dialog has its own result type; it is converted here with ToFillResult to the one
    // the editors take.
    void GetResult(TDicFillResult& r) const override {
        TDicSchResult s;
        dialog_->GetResult(s);
        r = ToFillResult(s);
    }
    int GetSelectedRecNo() const override { return dialog_->GetSelectedRecNo(); }

private:
    std::unique_ptr<TDicSearch> dialog_;
    int* pages_;
};

TEST_F(SenderFixture, APostalCodeLookupFillsTheAddressFromTheDictionary) {
    Add(1, "本社");
    TSenderForm form(nullptr, dm.get());
    form.StartShow();
    int pages = 0;
    // The maker has to be in place before LookupClick, which uses it to create the search dialog.
    // The form thus gets the real dictionary search in a wrapper that needs no user.
    form.SetDicSearchMaker([&pages](QWidget* owner) { return std::make_unique<FixtureDicSearch>(owner, &pages); });
    auto* tel = form.findChild<QLineEdit*>("edtTel");
    tel->setText(QStringLiteral("03-1234-5678"));
    form.findChild<QLineEdit*>("edtPos")->setText(QStringLiteral("100-0001"));
    form.LookupClick(1);
    EXPECT_EQ(pages, 13);
    EXPECT_EQ(form.findChild<QLineEdit*>("edtTdfkn")->text(), QString::fromUtf8("東京都"));
    EXPECT_EQ(form.findChild<QLineEdit*>("edtAdrs1")->text(), QString::fromUtf8("千代田区"));
    EXPECT_EQ(form.findChild<QLineEdit*>("edtAdrs2")->text(), QString::fromUtf8("千代田"));
    EXPECT_EQ(tel->text(), QStringLiteral("03-1234-5678"));
    // Selecting writes the form back to the table. The edits keep their hyphens, but the record
    // does not: 100-0001 is stored as 1000001 and 03-1234-5678 as 0312345678.
    form.SelectClick();
    // The record is looked up by its key before it is read, so the checks do not depend on where
    // the form left the table.
    ASSERT_TRUE(T().FindKey({1}));
    EXPECT_EQ(T().GetString("Pos"), "1000001");
    EXPECT_EQ(T().GetString("Tel"), "0312345678");
}

}  // namespace
}  // namespace qv
