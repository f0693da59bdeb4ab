#include "DataExchangeForms.h"

#include "ListWindowForms.h"
#include "RestDat.h"

namespace qv {

void RegisterDataExchangeForms() {
    RegisterFormMaker(FormKind::BackupData, MakeBackupData);
    RegisterFormMaker(FormKind::RestoreData, MakeRestoreData);
}

}  // namespace qv
