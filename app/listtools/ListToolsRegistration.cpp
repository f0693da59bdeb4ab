// The list window's tools and its address copy, put into the list window's registries before
// main() runs. Linked as an object file into every program that links the program's core, so that
// no linker leaves it out.
#include "app/listtools/AdrsCopy.h"
#include "app/listtools/AdrsSch.h"
#include "app/books/DBInfo.h"
#include "app/listtools/DupliSch.h"
#include "app/listtools/HdrSel.h"
#include "app/listtools/KeywdEdt.h"
#include "app/listwindow/ListWindowForms.h"
#include "app/listwindow/ListWindowTools.h"
#include "app/listtools/PrtctMemoEdt.h"
#include "app/listtools/WordSch.h"

namespace qv {

namespace {

template <class Dialog>
ListToolMaker Maker() {
    return [](QWidget* listWindow) -> QDialog* { return new Dialog(listWindow); };
}

void RegisterListTools() {
    RegisterFormMaker(FormKind::AddressCopy, MakeAddressCopy);
    RegisterListTool(ListTool::WordSearch, Maker<TWordSearch>());
    // The narrow-down dialog offers the earlier inputs of the data module open when it is made.
    RegisterListTool(ListTool::NarrowDown,
                     [](QWidget* listWindow) -> QDialog* { return new TAddressSearch(listWindow, DMQuvarn215); });
    RegisterListTool(ListTool::DuplicateSearch, Maker<TDuplicateSearch>());
    RegisterListTool(ListTool::KeywordEdit, Maker<TKeywordEdit>());
    RegisterListTool(ListTool::ProtectMemoEdit, Maker<TProtectMemoEdit>());
    RegisterListTool(ListTool::ColumnSelect, Maker<THeaderSelect>());
}

const bool listToolsRegistered = (RegisterListTools(), true);

}  // namespace

}  // namespace qv
