// The rules every window of the program's follows as it shows, whichever of its programs shows it
// (the program itself and the manual's viewer): the work area it is kept on (WorkArea.h), what a
// screen reader is told of it and its captions' links (AccessibleNames.h), the order Tab moves
// through it in (TabOrder.h), and where the focus goes as a modal dialog closes (DialogFocus.h).
// Each program installs them all through this one call, so that a window of either follows the
// same rules, and the tests that sweep the windows follow them too.
#pragma once

namespace qv {

// From now on every window follows the rules above; installed once however often it is called.
void InstallWindowRules();

}  // namespace qv
