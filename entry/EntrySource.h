// The address list as a list the entry editor steps through.
#pragma once

#include "entry/EntryEditorModel.h"

namespace qv {

class TAddressList;

class TAddressListSource final : public IEntrySource {
public:
    explicit TAddressListSource(TAddressList& list) : list_(list) {}
    bool IsFirst() const override;
    bool IsLast() const override;
    int Count() const override;
    int CurrentIndex() const override;
    void SetCurrentIndex(int index) override;
    bool ReadEntry(int step, TAdrsRecord& rec) override;

private:
    TAddressList& list_;
};

}  // namespace qv
