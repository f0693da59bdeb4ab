// The browser-address reader double: while it lives it is the installed reader and answers
// address.
#pragma once

#include <QString>

#include "entry/EntryLinks.h"

namespace qv::testing {

class FakeAddressReader final : public BrowserAddressReader {
public:
    FakeAddressReader() : previous_(Install(this)) {}
    ~FakeAddressReader() override { Install(previous_); }
    QString ReadAddress() override { return address; }
    QString address;

private:
    BrowserAddressReader* previous_;
};

}  // namespace qv::testing
