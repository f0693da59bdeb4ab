#include "DataExchangeForms.h"

#include "CnvAdPos.h"
#include "CnvKykbn.h"
#include "FImport.h"
#include "FImportRun.h"
#include "FExport.h"
#include "MExport.h"
#include "ListWindowForms.h"
#include "OptDat.h"
#include "RestDat.h"

namespace qv {

namespace {

QWidget* MakeFileImportWithRun(QWidget* owner) {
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
