#include "app/shared/WindowRules.h"

#include "app/shared/AccessibleNames.h"
#include "app/shared/DialogFocus.h"
#include "app/shared/TabOrder.h"
#include "app/shared/WorkArea.h"

namespace qv {

void InstallWindowRules() {
    // In this order the rules hear of a window: it is placed on the work area first, its captions
    // are linked to what they name, and Tab is ordered over what it then holds; a modal dialog that
    // closes gives the focus back to the window the user opened it from.
    KeepWindowsOnWorkArea();
    ExposeWindowsToScreenReaders();
    OrderTabsAsTheScreenReads();
    GiveFocusBackAfterModalDialogs();
}

}  // namespace qv
