// Stands in for the corp5 progress window until it lands: the scan runs unobserved.
#include "searchlib/AreaScanObserver.h"

namespace zelmot {

std::unique_ptr<TAreaScanObserver> MakeScanProgressDialog() { return nullptr; }

}  // namespace zelmot
