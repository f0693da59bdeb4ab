#include "EditorForms.h"

#include "DesignForm.h"
#include "LabelForm.h"
#include "LayoutForm.h"
#include "ListWindowForms.h"

namespace qv {

void RegisterEditorForms() {
    // The editors are windows of their own with their own task-bar buttons: the owner is not
    // their parent.
    RegisterFormMaker(FormKind::LayoutForm, [](QWidget*) -> QWidget* { return new TLayoutForm(); });
    RegisterFormMaker(FormKind::LabelForm, [](QWidget*) -> QWidget* { return new TLabelForm(); });
    RegisterFormMaker(FormKind::DesignForm, [](QWidget*) -> QWidget* { return new TDesignForm(); });
}

}  // namespace qv
