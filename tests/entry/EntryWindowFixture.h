// The entry editor opened over the list window: its controls found by name, and every form closed
// at the end without the question about unsaved changes.
#pragma once

#include <QCoreApplication>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <string>

#include "entry/DtInqiry.h"
#include "tests/app/ListWindowFixture.h"

namespace qv::list_window_testing {

class EntryEditorWindow : public ListWindow {
protected:
    // The program registers the entry editor at its start.
    EntryEditorWindow() { RegisterFormMaker(FormKind::DataInquiry, MakeDataInquiry); }
    ~EntryEditorWindow() override { CloseForms(); }

    // A fixture whose members the editor still uses while it closes calls this in its own destructor.
    void CloseForms() {
        if (!window) return;
        if (auto* e = Editor()) e->SetSkipSaveCheck(true);
        window->Windows().CloseAllForms();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    TDataInquiry* Editor() const { return dynamic_cast<TDataInquiry*>(window->Windows().Get(FormKind::DataInquiry)); }
    // Opens the editor on the list's row.
    TDataInquiry* Inquire(int row) {
        window->lvAddress->clearSelection();
        window->SetSelected(row, true);
        window->Action("actInquiry")->trigger();
        return Editor();
    }
    template <class W>
    W* Child(const char* name) const {
        W* w = Editor()->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    std::string Text(const char* name) const { return Child<QLineEdit>(name)->text().toStdString(); }

    Strings log;
};

}  // namespace qv::list_window_testing
