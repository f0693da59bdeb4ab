// The factory the program installs for the entry editor's name fields.
#include "dictionaries/NameDicEdits.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "entry/NameEdit.h"
#include "dictionaries/TntNMDEdit.h"

namespace qv {
namespace {

// Builds name fields through the installed factory on two parent widgets and checks their class,
// input type, partner links and handlers, then that clearing the factory ends this.
TEST(NameDicEdits, TheEntryEditorsNameFieldsBecomeNameEditsWithTheirPartners) {
    InstallNameDicEdits();
    QWidget page;
    QLineEdit* corp = MakeNameEdit(NameEditKind::CorpName, &page);
    auto* name = dynamic_cast<TTntNMDEdit*>(MakeNameEdit(NameEditKind::Surname, &page));
    auto* reading = dynamic_cast<TTntNMDEdit*>(MakeNameEdit(NameEditKind::Reading, &page));
    QWidget other;
    auto* joint = dynamic_cast<TTntNMDEdit*>(MakeNameEdit(NameEditKind::GivenName, &other));
    // Cleared before the checks, because a failing ASSERT_TRUE returns at once and would leave the
    // factory installed for later tests; the edits already made stay usable.
    SetNameEditFactory({});

    EXPECT_NE(dynamic_cast<TNMDEdit*>(corp), nullptr);
    ASSERT_TRUE(name && reading && joint);
    EXPECT_EQ(name->InputType(), itKanji);
    EXPECT_EQ(reading->InputType(), itKana);
    EXPECT_EQ(joint->InputType(), itKanji);
    EXPECT_EQ(name->Associate(), reading);
    EXPECT_EQ(reading->Associate(), name);
    // Its parent holds no reading field to pair with.
    EXPECT_EQ(joint->Associate(), nullptr);
    EXPECT_TRUE(name->OnConvertNeed() && name->OnConvertKeyDown() && joint->OnConvertNeed());
    EXPECT_EQ(dynamic_cast<TTntNMDEdit*>(MakeNameEdit(NameEditKind::Surname, &page)), nullptr);  // put back
}

}  // namespace
}  // namespace qv
