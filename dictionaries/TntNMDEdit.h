// The name edit of the person names (entry editor, sender editor, QR-code settings): the name edit
// of NMDEdit.h, and it takes the name picked in the name pop-up.
#pragma once

#include "NMDEdit.h"

namespace qv {

class TTntNMDEdit : public QLineEdit {
public:
    explicit TTntNMDEdit(QWidget* parent = nullptr);
    ~TTntNMDEdit() override;

    TInputKind InputType() const { return watch_->InputType; }
    void SetInputType(TInputKind kind) { watch_->InputType = kind; }
    QLineEdit* Associate() const { return watch_->Associate; }
    void SetAssociate(QLineEdit* edit) { watch_->SetAssociate(edit); }
    TConvertNeedEvent& OnConvertNeed() { return watch_->OnConvertNeed; }
    TConvertKeyDownEvent& OnConvertKeyDown() { return watch_->OnConvertKeyDown; }
    TNameInputWatch& Watch() { return *watch_; }

    // Puts a picked name into the field: the written form into the kanji edit and the reading into
    // its associate (the reverse for a reading edit), replacing the selection. A surname picked at
    // the start of the field gets the blank that separates it from the given name.
    void InsertDicName(const QString& kanji, const QString& kana, TNameDicKind kind);

private:
    TNameInputWatch* watch_;
};

}  // namespace qv
