/*
 * Follows what an input method does in a name field, offers the reading being typed to the name
 * dictionary and collects readings in an associated edit. An event filter on the edit feeds a
 * small state machine: Start opens a composition, Changed tracks its reading, End closes it and
 * passes the reading on. The filter runs before the edit handles the event, so the edit's text and
 * selection are still those from before the commit. The line edit and the combo box each own such
 * a watch; the combo box makes one for each new inner edit.
 */
#include "dictionaries/NMDEdit.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTextCharFormat>

#include "dictionaries/NameReading.h"
#include "platform/QtText.h"

namespace qv {
namespace {

// Longer readings are beyond what the name dictionary holds; the original's buffer held 29 bytes.
constexpr std::size_t kMaxReadingBytes = 29;

// An input method marks the segment it is converting with a highlight (a background or a text
// colour); the segments still being typed are only underlined.
bool HasConvertedSegment(const QInputMethodEvent& e) {
    // Attributes of other types, such as the cursor, and those that cover no characters say
    // nothing about conversion.
    for (const QInputMethodEvent::Attribute& a : e.attributes()) {
        if (a.type != QInputMethodEvent::TextFormat || a.length <= 0) continue;
        const QTextCharFormat f = a.value.value<QTextFormat>().toCharFormat();
        if (f.hasProperty(QTextFormat::BackgroundBrush) || f.hasProperty(QTextFormat::ForegroundBrush)) return true;
    }
    return false;
}

// An empty text is not blank here: an event that commits nothing must not count as a typed space.
bool IsBlank(const QString& s) { return !s.isEmpty() && s.trimmed().isEmpty(); }

struct KeyCode {
    int qt;
    std::uint32_t vk;
};
// Return and the keypad's Enter share one code, so the handler cannot tell them apart.
constexpr KeyCode kHeldKeys[] = {
    {Qt::Key_Return, 13}, {Qt::Key_Enter, 13}, {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34},
    {Qt::Key_Left, 37},   {Qt::Key_Up, 38},    {Qt::Key_Right, 39},  {Qt::Key_Down, 40},
};

// selectionStart is -1 without a selection, hence the cursor position in that case.
int SelStart(const QLineEdit* e) { return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition(); }

int XPSelStartOf(const QLineEdit* e) { return CharsToBytes(e->text(), SelStart(e)); }
void SetXPSelStartOf(QLineEdit* e, int bytes) { e->setCursorPosition(BytesToChars(e->text(), bytes)); }
// Lengths count CP932 bytes, not characters: a selected "山A" gives 3.
int XPSelLengthOf(const QLineEdit* e) { return static_cast<int>(ToCp932(e->selectedText()).size()); }
void SetXPSelLengthOf(QLineEdit* e, int bytes) {
    const int start = SelStart(e);
    // The end is worked out in bytes from the present start and then turned back into characters:
    // with "山田" and start 0, a length of 4 selects both. A negative length selects nothing.
    const int end = BytesToChars(e->text(), CharsToBytes(e->text(), start) + std::max(bytes, 0));
    e->setSelection(start, end - start);
}

}  // namespace

void CutToMaxLength(QLineEdit* edit) {
    if (edit && edit->text().size() > edit->maxLength()) edit->setText(edit->text().left(edit->maxLength()));
}

// The edit is the parent, so the watch goes when the edit goes. control is what the handlers get
// as sender: the edit itself, or the combo box around it.
TNameInputWatch::TNameInputWatch(QObject* control, QLineEdit* edit, bool kindOneLess)
    : QObject(edit), control_(control), edit_(edit), kindOneLess_(kindOneLess) {
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Emptying the name empties its reading too, but only where kanji are entered.
        if (text.isEmpty() && InputType == itKanji && Associate) Associate->clear();
    });
}

void TNameInputWatch::SetAssociate(QLineEdit* edit) {
    // The edit must not collect its own readings. A refused edit leaves the earlier association;
    // null ends it.
    if (edit == edit_ || edit == control_) return;
    Associate = edit;
}

void TNameInputWatch::RaiseConvertNeed(bool show, const std::string& value) {
    if (OnConvertNeed) OnConvertNeed(control_, kind_, show, value);
}

void TNameInputWatch::CancelComposition(bool discard) {
    if (idle_) return;
    // The reset may make the input method commit the pre-edit; the text is remembered so that
    // eventFilter can recognise that commit and swallow it.
    if (discard) discard_ = preedit_;
    QGuiApplication::inputMethod()->reset();
    if (discard) {
        // Takes the pre-edit off the edit where no input method did it.
        QInputMethodEvent clear;
        QCoreApplication::sendEvent(edit_, &clear);
    }
    // The reset or the empty event may already have ended the composition through eventFilter.
    // This covers an input method that sent nothing.
    if (!idle_) {
        idle_ = true;
        plainPreedit_.clear();
        RaiseConvertNeed(false, {});
    }
}

void TNameInputWatch::Leave() {
    RaiseConvertNeed(false, {});
    CancelComposition(false);
    hooked_ = false;
}

// Called from the controls' destructors. A candidate display is withdrawn only while the edit
// still has the focus, as Leave has already done it otherwise.
void TNameInputWatch::Destroying() {
    if (hooked_) RaiseConvertNeed(false, {});
    hooked_ = false;
}

bool TNameInputWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched != edit_) return false;
    switch (event->type()) {
    case QEvent::FocusIn:
        hooked_ = true;
        break;
    case QEvent::FocusOut:
        Leave();
        break;
    case QEvent::InputMethod: {
        const auto& ime = *static_cast<QInputMethodEvent*>(event);
        if (!discard_.isNull()) {
            // This is the commit of the discarded text. Returning true keeps it from the edit, so
            // an empty event is sent instead to remove the pre-edit.
            if (ime.preeditString().isEmpty() && ime.commitString() == discard_) {
                discard_ = QString();
                QInputMethodEvent clear;
                QCoreApplication::sendEvent(edit_, &clear);
                return true;
            }
            // A new composition has begun, so the old commit is no longer awaited; otherwise the
            // same text typed later would be lost.
            if (!ime.preeditString().isEmpty()) discard_ = QString();
        }
        InputMethod(ime);
        break;
    }
    case QEvent::KeyPress:
        return KeyDown(static_cast<QKeyEvent*>(event)->key());
    default:
        break;
    }
    return false;
}

void TNameInputWatch::InputMethod(const QInputMethodEvent& e) {
    const QString& pre = e.preeditString();
    const QString& commit = e.commitString();
    const bool wasIdle = idle_;
    // One event can commit a text and carry the next pre-edit. The old composition is ended first
    // and a new one started below, each with its own reading.
    if (!wasIdle && (pre.isEmpty() || !commit.isEmpty())) End(commit);
    if (!pre.isEmpty()) {
        if (idle_) Start();
        preedit_ = pre;
        const bool converted = HasConvertedSegment(e);
        // Once converted, the pre-edit shows kanji and its reading can no longer be seen, so the
        // last unconverted text is kept for End.
        if (!converted) plainPreedit_ = pre;
        Changed(converted);
    } else if (wasIdle && IsBlank(commit)) {
        // A blank typed outside a composition: the user separates surname and given name.
        spacePressed_ = true;
        Changed(false);
    }
}

void TNameInputWatch::Start() {
    int upTo = SelStart(edit_);
    // The combo box's watch looks one character less far: with "山" before the caret it still sees
    // a surname (nkLineage), with "山田" a given name (nkFirst). The line edit takes "山" as enough
    // for nkFirst.
    if (kindOneLess_) upTo = std::max(upTo - 1, 0);
    kind_ = TrimBlanks(edit_->text().left(upTo)).isEmpty() ? nkLineage : nkFirst;
    romajiPending_ = false;
    idle_ = false;
    plainPreedit_.clear();
}

void TNameInputWatch::Changed(bool converted) {
    const QString reading = idle_ ? QString() : plainPreedit_;
    // A longer reading is not reported, and reading_ keeps its former value.
    if (ToCp932(reading).size() <= kMaxReadingBytes) {
        if (!reading.isEmpty()) {
            // True while the text is still being typed, false once a segment is converted; it
            // becomes the show flag of the report.
            inputState_ = !converted;
            reading_ = ToCp932(ToHalfKana(reading));
            if (RomajiAsks(romajiPending_, reading_)) {
                // After the pre-edit has reached the edit, as the input method's own message does.
                QMetaObject::invokeMethod(this, [this] { RaiseConvertNeed(inputState_, reading_); },
                                          Qt::QueuedConnection);
                romajiPending_ = false;
            }
        } else if (idle_ && spacePressed_ && Associate && InputType == itKanji) {
            AppendToAssociate(QStringLiteral(" "), false);
        }
    }
    spacePressed_ = false;
}

void TNameInputWatch::End(const QString& committed) {
    RaiseConvertNeed(false, {});
    // A cancelled composition commits nothing and leaves the associated reading alone.
    if (Associate && InputType == itKanji && !committed.isEmpty()) {
        const std::string reading = DropDoubleByte(ToCp932(ToHalfKana(plainPreedit_)));
        // A commit into an empty or wholly selected edit replaces the name, so the reading starts
        // afresh; otherwise it is added to what is there.
        AppendToAssociate(FromCp932(reading), EditEmptyOrWhollySelected());
    }
    idle_ = true;
    plainPreedit_.clear();
}

bool TNameInputWatch::KeyDown(int qtKey) {
    // Outside a composition the keys belong to the edit and are not offered to the handler.
    if (idle_) return false;
    if (qtKey == Qt::Key_Space) {
        spacePressed_ = true;
        return false;
    }
    for (const KeyCode& k : kHeldKeys) {
        if (k.qt != qtKey) continue;
        if (!OnConvertKeyDown) return false;
        std::uint32_t key = k.vk;
        bool result = false;
        OnConvertKeyDown(control_, key, result);
        // True, set by the handler, makes the filter swallow the key, so that the caret, for
        // example, does not move.
        return result;
    }
    return false;
}

bool TNameInputWatch::EditEmptyOrWhollySelected() const {
    const QString text = edit_->text();
    return text.isEmpty() || edit_->selectedText().size() == text.size();
}

void TNameInputWatch::AppendToAssociate(const QString& s, bool emptyFirst) {
    if (emptyFirst) Associate->clear();
    Associate->setText(Associate->text() + s);
    CutToMaxLength(Associate);
}

// --- TNMDEdit ---

TNameLineEdit::TNameLineEdit(QWidget* parent) : QLineEdit(parent), watch_(new TNameInputWatch(this, this, false)) {}

// The watch is a child object and is deleted only after this body, so it can still be told here.
TNameLineEdit::~TNameLineEdit() { watch_->Destroying(); }

int TNMDEdit::XPSelStart() const { return XPSelStartOf(this); }
void TNMDEdit::SetXPSelStart(int bytes) { SetXPSelStartOf(this, bytes); }
int TNMDEdit::XPSelLength() const { return XPSelLengthOf(this); }
void TNMDEdit::SetXPSelLength(int bytes) { SetXPSelLengthOf(this, bytes); }

// --- TNMDComboBox ---

TNMDComboBox::TNMDComboBox(QWidget* parent) : QComboBox(parent) { UpdateStyle(); }

TNMDComboBox::~TNMDComboBox() {
    if (watch_) watch_->Destroying();
}

void TNMDComboBox::SetInputType(TInputKind kind) {
    // Kept in the combo box as well, because a later inner edit gets a new watch that takes these
    // settings over in UpdateStyle.
    inputType_ = kind;
    if (watch_) watch_->InputType = kind;
}

void TNMDComboBox::SetAssociate(QLineEdit* edit) {
    associate_ = edit;
    if (watch_) watch_->SetAssociate(edit);
}

void TNMDComboBox::UpdateStyle() {
    QLineEdit* edit = isEditable() ? lineEdit() : nullptr;
    // An edit that already has its watch keeps it; a second one would add each reading twice.
    if (!edit || (watch_ && watch_->parent() == edit)) return;
    watch_ = new TNameInputWatch(this, edit, true);
    watch_->InputType = inputType_;
    watch_->SetAssociate(associate_);
    // Forwarding looks up the combo box's handler at each call, so it may be set or changed after
    // the watch was made.
    watch_->OnConvertNeed = [this](QObject* sender, TNameDicKind kind, bool show, const std::string& value) {
        if (OnConvertNeed) OnConvertNeed(sender, kind, show, value);
    };
    watch_->OnConvertKeyDown = [this](QObject* sender, std::uint32_t& key, bool& result) {
        if (OnConvertKeyDown) OnConvertKeyDown(sender, key, result);
    };
}

bool TNMDComboBox::event(QEvent* e) {
    // setEditable adds the inner edit as a child; it is in place once the call has returned.
    if (e->type() == QEvent::ChildAdded)
        QMetaObject::invokeMethod(this, [this] { UpdateStyle(); }, Qt::QueuedConnection);
    return QComboBox::event(e);
}

int TNMDComboBox::XPSelStart() const { return lineEdit() ? XPSelStartOf(lineEdit()) : 0; }
void TNMDComboBox::SetXPSelStart(int bytes) {
    if (lineEdit()) SetXPSelStartOf(lineEdit(), bytes);
}
int TNMDComboBox::XPSelLength() const { return lineEdit() ? XPSelLengthOf(lineEdit()) : 0; }
void TNMDComboBox::SetXPSelLength(int bytes) {
    if (lineEdit()) SetXPSelLengthOf(lineEdit(), bytes);
}

}  // namespace qv
