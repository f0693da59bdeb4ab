/*
 * Presents an address list through the interface the entry editor steps with, passing calls
 * straight to the list it refers to.
 */
#include "entry/EntrySource.h"

#include "app/listwindow/AdrsList.h"

namespace qv {

bool TAddressListSource::IsFirst() const { return list_.IsFirst(); }
bool TAddressListSource::IsLast() const { return list_.IsLast(); }
int TAddressListSource::Count() const { return list_.GetRecordCount(); }
int TAddressListSource::CurrentIndex() const { return list_.CurrentIndex(); }
void TAddressListSource::SetCurrentIndex(int index) { list_.SetCurrentIndex(index); }

// A step code outside the four cases reads nothing: the result is false and rec stays as it was.
bool TAddressListSource::ReadEntry(int step, TAdrsRecord& rec) {
    switch (step) {
    case kFirst: return list_.ReadFirst(rec);
    case kPrior: return list_.ReadPrior(rec);
    case kNext: return list_.ReadNext(rec);
    case kLast: return list_.ReadLast(rec);
    default: return false;
    }
}

}  // namespace qv
