// Hooks the address-book and sender fills into an editor window: the document's refill, the list
// window's notifications, record navigation, the entry command, the window switching (F6, F7), the
// sender editor command and the sender display switch. The
// program's list window, tables and clock serve the window unless a test hands in its own.
#pragma once

#include "editors/AddressFill.h"
#include "editors/SenderFill.h"

namespace qv {

class TEditorWindow;

// The program's services: the list window found among the top-level windows, the data module's
// address and sender tables, the system clock, the program's barcode folders and hyphenation.
DataFillServices ProgramDataFillServices(QObject* owner);

// Makes the window's fill over the program's services (once) and hooks up its commands; the fill
// lives as long as the window. With services of its own, a new fill replaces the one there.
DocumentDataFill& InstallDataFill(TEditorWindow& window);
DocumentDataFill& InstallDataFill(TEditorWindow& window, DataFillServices services);
// The window's fills; nullptr before InstallDataFill.
DocumentDataFill* DataFillOf(TEditorWindow& window);
DocumentSenderFill* SenderFillOf(TEditorWindow& window);

}  // namespace qv
