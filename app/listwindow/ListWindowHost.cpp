/*
 * Holds one program-wide host pointer, not owned, which callers must test for null.
 */
#include "app/listwindow/ListWindowHost.h"

namespace qv {

namespace {
IListWindowHost* gHost = nullptr;
}  // namespace

IListWindowHost* ListWindowHost() { return gHost; }

void SetListWindowHost(IListWindowHost* host) { gHost = host; }

}  // namespace qv
