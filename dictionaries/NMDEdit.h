// The name edits: they fill a partner edit (the associate) with the reading of the name typed
// through the input method, and ask their owner to show or hide the name dictionary's candidates
// for the reading being composed.
//
// Qt gives no reading of a composition, so the reading is the last pre-edit text in which the input
// method has marked no segment as converted: the kana (and the romaji not yet made kana) before the
// user converts. Without an input method there is no pre-edit and nothing is asked.
// Input methods keep Enter, the arrows and the Page keys during a composition; those that reach
// the edit while a composition runs go to OnConvertKeyDown first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

class QInputMethodEvent;

namespace qv {

// What the user types into an edit: the reading or the written name.
enum TInputKind { itKana, itKanji };
// Surname or given name.
enum TNameDicKind { nkLineage, nkFirst };

// Show = true: show (or update) the candidates of reading Value (half-width katakana, CP932) for
// Kind; Show = false: hide them (Value empty).
using TConvertNeedEvent = std::function<void(QObject* sender, TNameDicKind kind, bool show, const std::string& value)>;
// A key that the edit would otherwise handle during a composition (Windows key codes: Enter 13,
// Page Up 33, Page Down 34, arrows 37-40); Result := true when the owner used it.
using TConvertKeyDownEvent = std::function<void(QObject* sender, std::uint32_t& key, bool& result)>;

// The composition watch that the three name controls share, on the edit where the text is typed.
class TNameInputWatch : public QObject {
public:
    // control: the sender of the events; edit: where the text is typed (the control itself, or
    // the inner edit of a combo box); kindOneLess: the combo box tests one character less than
    // its caret when it decides between surname and given name.
    TNameInputWatch(QObject* control, QLineEdit* edit, bool kindOneLess);

    QPointer<QLineEdit> Associate;
    TInputKind InputType = itKanji;
    TConvertNeedEvent OnConvertNeed;
    TConvertKeyDownEvent OnConvertKeyDown;

    TNameDicKind Kind() const { return kind_; }
    bool Idle() const { return idle_; }
    bool InputState() const { return inputState_; }
    const std::string& Reading() const { return reading_; }
    bool Hooked() const { return hooked_; }

    void SetAssociate(QLineEdit* edit);
    // Ends a running composition in the input method too; discard: its text goes nowhere (input
    // methods commit what they hold when they are reset, and that commit is dropped).
    void CancelComposition(bool discard);
    // Leaving the field: the candidates go, the composition is dropped.
    void Leave();
    // The control is going away.
    void Destroying();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void InputMethod(const QInputMethodEvent& e);
    void Start();
    void Changed(bool converted);
    void End(const QString& committed);
    bool KeyDown(int qtKey);
    void RaiseConvertNeed(bool show, const std::string& value);
    void AppendToAssociate(const QString& s, bool emptyFirst);
    bool EditEmptyOrWhollySelected() const;

    QObject* control_;
    QLineEdit* edit_;
    bool kindOneLess_;
    TNameDicKind kind_ = nkLineage;
    bool romajiPending_ = false;
    bool inputState_ = false;
    std::string reading_;
    bool hooked_ = false;
    bool spacePressed_ = false;
    bool idle_ = true;
    QString plainPreedit_;  // the last pre-edit with no converted segment
    QString preedit_;       // the last pre-edit
    QString discard_;       // the commit to drop after a discarding cancel (null: none)
};

// Cuts a line edit's text to its maximum length.
void CutToMaxLength(QLineEdit* edit);

// A line edit watched as a name edit: what the company-name edit and the person-name edit share.
class TNameLineEdit : public QLineEdit {
public:
    explicit TNameLineEdit(QWidget* parent = nullptr);
    ~TNameLineEdit() override;

    TInputKind InputType() const { return watch_->InputType; }
    void SetInputType(TInputKind kind) { watch_->InputType = kind; }
    QLineEdit* Associate() const { return watch_->Associate; }
    void SetAssociate(QLineEdit* edit) { watch_->SetAssociate(edit); }
    TConvertNeedEvent& OnConvertNeed() { return watch_->OnConvertNeed; }
    TConvertKeyDownEvent& OnConvertKeyDown() { return watch_->OnConvertKeyDown; }
    TNameInputWatch& Watch() { return *watch_; }

protected:
    TNameInputWatch* watch_;
};

// The edit of the company name and the search forms.
class TNMDEdit : public TNameLineEdit {
public:
    using TNameLineEdit::TNameLineEdit;

    // Caret and selection counted in CP932 bytes of the text.
    int XPSelStart() const;
    void SetXPSelStart(int bytes);
    int XPSelLength() const;
    void SetXPSelLength(int bytes);
};

// The combo box of the search forms: a name edit in its editable style, a plain combo box otherwise.
class TNMDComboBox : public QComboBox {
public:
    explicit TNMDComboBox(QWidget* parent = nullptr);
    ~TNMDComboBox() override;

    TInputKind InputType() const { return inputType_; }
    void SetInputType(TInputKind kind);
    QLineEdit* Associate() const { return associate_; }
    void SetAssociate(QLineEdit* edit);
    TConvertNeedEvent OnConvertNeed;
    TConvertKeyDownEvent OnConvertKeyDown;
    // Null unless the combo box is editable.
    TNameInputWatch* Watch() const { return watch_; }
    // Watches the inner edit once there is one; also called by itself when the style changes.
    void UpdateStyle();

    int XPSelStart() const;
    void SetXPSelStart(int bytes);
    int XPSelLength() const;
    void SetXPSelLength(int bytes);

protected:
    bool event(QEvent* e) override;

private:
    TInputKind inputType_ = itKanji;
    QPointer<QLineEdit> associate_;
    QPointer<TNameInputWatch> watch_;
};

}  // namespace qv
