#include "editors/EditorForms.h"

#include "editors/DesignForm.h"
#include "editors/LabelForm.h"
#include "editors/LayoutForm.h"
#include "app/listwindow/ListWindowForms.h"
#include "editors/document/PrintDataFile.h"

namespace qv {

void RegisterEditorForms() {
    // The editors are windows of their own with their own task-bar buttons: the owner is not
    // their parent.
    // Each window reads and writes its print-data files and the defaults file through its own
    // reader, which keeps what it read of the defaults until the window closes.
    const auto services = [] {
        EditorServices s;
        s.files = std::make_shared<PrintDataIO>();
        return s;
    };
    RegisterFormMaker(FormKind::LayoutForm, [services](QWidget*) -> QWidget* { return new TLayoutForm(services()); });
    RegisterFormMaker(FormKind::LabelForm, [services](QWidget*) -> QWidget* { return new TLabelForm(services()); });
    RegisterFormMaker(FormKind::DesignForm, [services](QWidget*) -> QWidget* { return new TDesignForm(services()); });
}

}  // namespace qv
