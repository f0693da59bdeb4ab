// The library's application object: one static instance, constructed when the library is loaded
// and destroyed when it is unloaded. It holds no settings and takes part in no search; the progress
// window lives in the host's QApplication and never in one of the library's own. The threads that
// help the area scans (ScanPool.h) end with it.
#include "searchlib/ScanPool.h"

namespace zelmot {
namespace {

class CZelmot17App {
public:
    CZelmot17App() = default;
    ~CZelmot17App() { EndScanPool(); }
    CZelmot17App(const CZelmot17App&) = delete;
    CZelmot17App& operator=(const CZelmot17App&) = delete;
};

const CZelmot17App theApp;

}  // namespace
}  // namespace zelmot
