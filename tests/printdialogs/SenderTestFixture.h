// A data folder in a temporary folder with its data module, the sender table open, for the tests
// of the sender editor and of the dialogs that read the senders.
#pragma once

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "app/books/DBInfo.h"
#include "printdialogs/SenderData.h"
#include "app/settings/Settings.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/testing/TempDir.h"

namespace qv {

// dm is declared after tmp and so is destroyed before it: the data module never outlives the
// folder object it works in.
class SenderFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGlobals();
        gDefaultSender = 0;
        G().gUserPath = (tmp.path() / "user").string() + "/";
        G().gDataPath = (tmp.path() / "data").string() + "/";
        std::filesystem::create_directories(tmp.path() / "user");
        std::filesystem::create_directories(tmp.path() / "data");
        TDataModuleSettings s;
        s.DataPath = tmp.path() / "data";
        s.AdrsPath = s.DataPath / "Adrs";
        s.OtherPath = s.DataPath / "Other";
        s.HistoryPath = s.DataPath / "History";
        s.CategoryPath = tmp.path() / "user" / "Category";
        std::filesystem::create_directories(s.HistoryPath);
        // The database is created and connected before the sender table is made, and the table
        // must exist before it is opened. A failed open ends the test here, since T() dereferences
        // SenderTable without a check.
        dm = std::make_unique<TDMQuvarn215>(s);
        dm->CreateDatabase();
        dm->Connect();
        dm->CreateSenderTable();
        ASSERT_TRUE(dm->OpenSender());
    }
    // gtest runs this even after a fatal failure in SetUp. The globals are shared by the whole
    // process, so they are reset for the next test.
    void TearDown() override {
        if (dm) dm->CloseSender();
        dm.reset();
        gDefaultSender = 0;
        ResetGlobals();
    }
    table::Table& T() { return *dm->SenderTable; }
    // Sets only the number and the title; tests count on the other fields being empty.
    void Add(int recNo, const char* titleUtf8) {
        T().Append();
        T().SetInteger("RecNo", recNo);
        T().SetString("Title", text::Sjis(titleUtf8));
        T().Post();
    }
    TSenderIni Ini() const { return ReadSenderIni(tmp.path() / "data" / kSenderIniName); }

    TempDir tmp;
    std::unique_ptr<TDMQuvarn215> dm;
};

}  // namespace qv
