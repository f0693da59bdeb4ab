/*
 * Connects the data exchange and maintenance windows to the form factory by registering one maker
 * function per form kind, with the file import wrapped so that its window also gets its import
 * routine.
 */
#include "dataexchange/DataExchangeForms.h"

#include "dataexchange/CnvAdPos.h"
#include "dataexchange/CnvKykbn.h"
#include "dataexchange/FImport.h"
#include "dataexchange/FImportRun.h"
#include "dataexchange/FExport.h"
#include "dataexchange/MExport.h"
#include "app/listwindow/ListWindowForms.h"
#include "dataexchange/OptDat.h"
#include "dataexchange/RestDat.h"

namespace qv {

namespace {

QWidget* MakeFileImportWithRun(QWidget* owner) {
    // The cast is unchecked, so MakeFileImport must go on returning a TFileImport. The import
    // routine is set here, before the window is handed out.
    auto* w = static_cast<TFileImport*>(MakeFileImport(owner));
    w->SetImportRun(RunFileImport);
    return w;
}

}  // namespace

void RegisterDataExchangeForms() {
    RegisterFormMaker(FormKind::BackupData, MakeBackupData);
    RegisterFormMaker(FormKind::RestoreData, MakeRestoreData);
    RegisterFormMaker(FormKind::FileImport, MakeFileImportWithRun);
    RegisterFormMaker(FormKind::OptimizeData, MakeOptimizeData);
    RegisterFormMaker(FormKind::RepairIndex, MakeRepairIndex);
    RegisterFormMaker(FormKind::ConvertKykbn, MakeConvertKykbn);
    RegisterFormMaker(FormKind::ConvertAdrsPos, MakeConvertAdrsPos);
    RegisterFormMaker(FormKind::FileExport, MakeFileExport);
    RegisterFormMaker(FormKind::MarkExport, MakeMarkExport);
}

}  // namespace qv
