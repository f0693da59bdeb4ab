/*
 * Changes chosen fields of the selected address entries in one run. The dialog pairs a check box
 * with a value control per item, both stored under the item's number, and Start turns them into a
 * TBatchValues and the list window's getters into a TBatchSelection. RunBatchChange walks the rows
 * inside one transaction, where the Put helpers report whether a stored value differed and so
 * decide between posting and cancelling the row. After a kept run the open entry editor and the
 * list are told what changed; after a failed one the dialog stays open.
 */
#include "entry/BatchChg.h"

#include <exception>

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/listwindow/AdrsList.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/settingsdialog/ColorDlg.h"
#include "platform/table/DateTime.h"
#include "app/shared/FieldText.h"
#include "app/bookdata/HisInfo.h"
#include "app/listwindow/ListWindowForms.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/WaitCursor.h"

#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/table/TableError.h"
#include "platform/text/TrimBlanks.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

using text::Sjis;

// Writes the field when its stored value differs; true when it wrote.
bool PutInt(table::Table& t, const char* field, std::int32_t value) {
    // The compare comes before the write so that an equal value does not count as a change;
    // otherwise the row would be posted with a new update time for nothing.
    if (t.GetInteger(field) == value) return false;
    t.SetInteger(field, value);
    return true;
}

bool PutBool(table::Table& t, const char* field, bool value) {
    if (t.GetBoolean(field) == value) return false;
    t.SetBoolean(field, value);
    return true;
}

// Texts compare byte for byte.
bool PutText(table::Table& t, const std::string& field, const std::string& value) {
    if (t.GetString(field) == value) return false;
    t.SetString(field, value);
    return true;
}

std::string BatchTrimmed(const std::string& s) { return std::string(TrimBlanks(s)); }

// The JIS and kajo codes of the row from its address; true when one of them was written.
bool PutCodes(table::Table& t, const BatchCodeLookup& lookup) {
    // Each part is trimmed before joining, so blanks around one part cannot end up in the middle
    // of the address that is looked up.
    const std::string address = BatchTrimmed(t.GetString("Tdfkn")) + BatchTrimmed(t.GetString("Adrs1")) +
                                BatchTrimmed(t.GetString("Adrs2")) + BatchTrimmed(t.GetString("Adrs3"));
    // An entry without an address loses its codes and the lookup is not called. Both writes are
    // done before the ||, which would otherwise skip KajoCode once JisCode had changed.
    if (address.empty()) {
        const bool jis = PutText(t, "JisCode", "");
        const bool kajo = PutText(t, "KajoCode", "");
        return jis || kajo;
    }
    std::string jisCode, kajoCode;
    const int result = lookup(address, jisCode, kajoCode);
    if (result != 0) return false;  // 1, 4 and 8: the dictionary does not know it; the codes stay
    // Cut to 5 and 6 bytes before the compare; a longer code would otherwise differ from its
    // stored, shorter form on each run.
    TShortString<5> jis(BatchTrimmed(jisCode));
    TShortString<6> kajo(BatchTrimmed(kajoCode));
    const bool a = PutText(t, "JisCode", jis.str());
    const bool b = PutText(t, "KajoCode", kajo.str());
    return a || b;
}

// Applies the checked items to the row in edit mode; true when any of them wrote.
bool ApplyItems(table::Table& t, const TBatchValues& v, const BatchCodeLookup& lookup) {
    const TBatchFlags& f = v.Flags;
    const TAdrsRecord& r = v.Rec;
    bool changed = false;
    // The |= on a bool evaluates its right side even when changed is already true, so later items
    // are still written. With || they would be skipped after the first change.
    if (f[kBatchGroup]) changed |= PutInt(t, "Group", r.Group);
    if (f[kBatchCodes]) changed |= PutCodes(t, lookup);
    if (f[kBatchPrivCorp]) changed |= PutBool(t, "PrivCorp", r.PrivCorp);
    if (f[kBatchIgnoreName]) changed |= PutBool(t, "IgnoreName", r.IgnoreName);
    if (f[kBatchPrintTarget]) changed |= PutInt(t, "PrintTarget", r.PrintTarget);
    if (f[kBatchSender]) changed |= PutInt(t, "Sender", r.Sender);
    // Keyword[k] counts from 0 and the table's fields from 1: k = 0 is the item kBatchKeyword1 and
    // field number 1, k = 7 is field number 8.
    for (int k = 0; k < 8; ++k)
        if (f[kBatchKeyword1 + k]) changed |= PutText(t, NumberedField("Keyword", k + 1), BatchKeywordText(r.Keyword[k]));
    if (f[kBatchSymbolMark]) changed |= PutText(t, "SymbolMark", r.SymbolMark.str());
    if (f[kBatchSymbolColor]) changed |= PutInt(t, "SymbolColor", r.SymbolColor);
    return changed;
}

// Thrown to leave the row loop when a selected entry is gone. It does not derive from
// std::exception, so its own handler is the one that takes it and can set a status apart from
// Failed.
struct EntryMissing {};

}  // namespace

const std::string& BatchEntryMissingMessage() {
    static const std::string text = Sjis("アドレス帳が読み出せませんでした  ");
    return text;
}

std::string BatchKeywordText(const std::string& text) {
    // Trimming comes first, so leading blanks do not use up part of the 100 bytes.
    return TShortString<100>(BatchTrimmed(text)).str();
}

// A run that succeeds returns from inside the try block. Each handler only fills in the status and
// message and then falls through to the shared cleanup at the end, which undoes the edit and the
// transaction.
TBatchOutcome RunBatchChange(table::Table& adrs, const TBatchSelection& selection, const TBatchValues& values,
                             const BatchCodeLookup& lookup, const std::function<TDateTime()>& now) {
    TBatchOutcome out;
    const int first = selection.GetSelectedIndex();
    const int last = selection.GetLastSelectedIndex();
    // CurrentIndex may be left unset; -1 then matches no row, since the loop starts at 0 or above,
    // and currentChanged stays false.
    const int current = selection.CurrentIndex ? selection.CurrentIndex() : -1;
    try {
        adrs.SetIndexName("");
        adrs.StartTransaction();
        // With no selection first is -1 and the loop body does not run: the empty transaction is
        // committed and the status stays Done. Unselected rows between the two ends are skipped,
        // so a selection of 2, 3 and 6 walks 2 to 6 and leaves out 4 and 5.
        for (int row = first; row >= 0 && row <= last; ++row) {
            if (!selection.IsSelected(row)) continue;
            const std::int32_t recNo = selection.GetRecNo(row);
            if (!adrs.FindKey({recNo})) throw EntryMissing{};
            // Edit mode is entered before it is known whether anything differs, because the Put
            // helpers write straight into the row. A row without a change therefore has to be left
            // through Cancel below.
            adrs.Edit();
            bool changed = ApplyItems(adrs, values, lookup);
            if (changed) {
                // Set after the items have been applied, so the new time itself is not taken for a
                // change.
                adrs.SetDateTime("UpdDateTime", now());
                try {
                    adrs.Post();
                } catch (const table::TableError& e) {
                    // A failed write (a full disk) may have cost the engine the whole transaction:
                    // the run ends and rolls back. Only a row the table refuses stays as it was
                    // and counts as unchanged.
                    if (!table::IsFieldCheck(e)) throw;
                    adrs.Cancel();
                    changed = false;
                }
            } else {
                adrs.Cancel();
            }
            // Rows that were equal or refused by the table are not reported, so the list and the
            // editor hear only of entries that were posted.
            if (!changed) continue;
            out.changed.push_back(recNo);
            if (row == current) {
                out.currentChanged = true;
                // The record starts as the dialog's values and is then brought in line with the
                // row: keywords as the run wrote them, the real record number, and the codes read
                // back from the table because they depend on each entry's address.
                out.currentValues = values.Rec;
                for (int k = 0; k < 8; ++k) out.currentValues.Keyword[k] = BatchKeywordText(values.Rec.Keyword[k]);
                out.currentValues.RecNo = recNo;
                out.currentValues.JisCode = adrs.GetString("JisCode");
                out.currentValues.KajoCode = adrs.GetString("KajoCode");
            }
        }
        adrs.Commit();
        // Nothing was posted when changed is empty, so there is nothing to flush.
        if (!out.changed.empty()) adrs.FlushBuffers();
        return out;
    } catch (const EntryMissing&) {
        out.status = TBatchOutcome::EntryMissing;
        out.message = BatchEntryMissingMessage();
    } catch (const table::TableError& e) {
        // The whole run is undone below: the message says so.
        out.status = TBatchOutcome::Failed;
        out.message = e.what() + Sjis("  \r\nアドレス帳は一括編集前のままです  ");
    } catch (const std::exception& e) {
        out.status = TBatchOutcome::Failed;
        // An exception thrown by the lookup also lands here when it is not a TableError, and its
        // text is shown as it is.
        out.message = e.what();
    }
    try {
        // A row still in edit mode is cancelled before the rollback. Each step has its own try, so
        // a failing Cancel does not keep Rollback from being tried, and no second error replaces
        // the message already set.
        if (adrs.GetState() != table::Table::State::Browse) adrs.Cancel();
    } catch (...) {
    }
    try {
        if (adrs.InTransaction()) adrs.Rollback();
    } catch (...) {
    }
    // The rows collected so far were part of the run that is undone, so a caller must not be told
    // of them.
    out.changed.clear();
    out.currentChanged = false;
    return out;
}

// ----- The dialog ------------------------------------------------------------------------------------

namespace {

using ::qv::forms::U;

// Has to match the width in BatchKeywordText; a larger value here would let the user type text
// that is cut when it is stored.
constexpr int kKeywordBytes = 100;
// In the numeric form that ColorFromBgr reads and that BgrFromColor gives back for the SymbolColor
// field.
constexpr int kInitialSymbolColor = 8380223;

// The captions are also data: Values stores the chosen one, converted to CP932, as the mark. The
// first has to stay the entry for no mark, because index 0 is stored as an empty text.
const char* const kMarks[] = {"指定しない", "●", "▲", "▼", "■", "◆", "★"};

QRadioButton* Radio(QWidget* parent, const char* name, const char* caption) {
    auto* r = new QRadioButton(U(caption), parent);
    r->setObjectName(name);
    // The chosen one's caption is blue.
    QObject::connect(r, &QRadioButton::toggled, r, [r](bool on) { ShowCaptionChecked(*r, on); });
    return r;
}

}  // namespace

// list_ is null when the owner is not a TAddressList. The dialog can still be built then, with
// just the standard sender to choose, but Start ends with the message for an unreadable book.
TBatchChange::TBatchChange(QWidget* owner, BatchLookupMaker lookupMaker)
    : QDialog(owner), list_(qobject_cast<TAddressList*>(owner)), lookupMaker_(std::move(lookupMaker)),
      color_(ColorFromBgr(kInitialSymbolColor)) {
    setObjectName("BatchChange");
    setProperty("helpContext", kHelpContext);
    setWindowTitle(U("アドレス帳の一括編集"));
    const ProgramGlobals& g = G();
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName("pcBatch");
    auto page = [tabs](const char* caption) {
        auto* w = new QWidget;
        tabs->addTab(w, U(caption));
        auto* l = new QGridLayout(w);
        return std::pair<QWidget*, QGridLayout*>(w, l);
    };
    // Files the check box under its item number. UpdateStates and Values go through checks_
    // without a null test, so each item number needs a check box made here.
    auto check = [this](QWidget* parent, int item, const QString& caption) {
        auto* c = new QCheckBox(caption, parent);
        c->setObjectName(QString("chkItem%1").arg(item));
        checks_[std::size_t(item)] = c;
        return c;
    };
    // The box becomes the buttons' parent through its layout. Qt makes radio buttons exclusive
    // among those with the same parent, so without a box of their own the two groups on the first
    // page would clear each other.
    auto radioPair = [](QWidget* parent, QRadioButton* a, QRadioButton* b, QRadioButton* c = nullptr) {
        auto* box = new QWidget(parent);
        auto* l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        for (QRadioButton* r : {a, b, c})
            if (r) l->addWidget(r);
        a->setChecked(true);
        return box;
    };

    {  // メイン
        auto [w, l] = page("メイン");
        l->addWidget(check(w, kBatchPrivCorp, U("個人と会社の切り替え")), 0, 0);
        rbPrivate_ = Radio(w, "rbPrivate", "個人");
        values_[kBatchPrivCorp] = radioPair(w, rbPrivate_, Radio(w, "rbCorp", "会社"));
        l->addWidget(values_[kBatchPrivCorp], 0, 1);
        l->addWidget(check(w, kBatchIgnoreName, U("宛名の印刷に名前を使用しない")), 1, 0);
        rbIgnoreOn_ = Radio(w, "rbIgnoreOn", "チェックする");
        values_[kBatchIgnoreName] = radioPair(w, rbIgnoreOn_, Radio(w, "rbIgnoreOff", "チェックしない"));
        l->addWidget(values_[kBatchIgnoreName], 1, 1);
        // This item has no value control, so its place in values_ stays null, which UpdateStates
        // tests for.
        l->addWidget(check(w, kBatchCodes, U("市町村コードを取得")), 2, 0);
        l->addWidget(new QLabel(U("※市町村コードを取得するには、住所欄が入力されている必要があります"), w), 3, 0, 1, 2);
        l->addWidget(check(w, kBatchGroup, U("グループ")), 4, 0);
        cbxGroup_ = new QComboBox(w);
        cbxGroup_->setObjectName("cbxGroup");
        // Takes index 0, so that the combo box index is at the same time the group number: the
        // entry for group 3 has index 3.
        cbxGroup_->addItem(U("指定しない"));
        for (int n = 1; n <= 10; ++n) {
            char head[16];
            // Width 2 pads with a blank, so 1 becomes " 1" and lines up with "10".
            std::snprintf(head, sizeof head, "%2.d", n);
            cbxGroup_->addItem(QString::fromLatin1(head) + U("： ") + FromCp932(g.gGroupNames[std::size_t(n)]));
        }
        cbxGroup_->setMaxVisibleItems(11);
        values_[kBatchGroup] = cbxGroup_;
        l->addWidget(cbxGroup_, 4, 1);
        l->setRowStretch(5, 1);
    }
    {  // サブ
        auto [w, l] = page("サブ");
        l->addWidget(check(w, kBatchPrintTarget, U("印刷指定")), 0, 0);
        // The order matters to Values, which stores 1 for the first button, 2 for the second and 0
        // for the third.
        rbPrint_ = {Radio(w, "rbPrintOn", "印刷対象"), Radio(w, "rbPrintOff", "印刷除外"),
                    Radio(w, "rbPrintNone", "指定なし")};
        values_[kBatchPrintTarget] = radioPair(w, rbPrint_[0], rbPrint_[1], rbPrint_[2]);
        l->addWidget(values_[kBatchPrintTarget], 0, 1);
        l->addWidget(check(w, kBatchSender, U("差出人")), 1, 0);
        cbxSender_ = new QComboBox(w);
        cbxSender_->setObjectName("cbxSender");
        cbxSender_->addItem(U("標準"));
        // senderRecNos_ runs parallel to the combo box: entry 0 stands for the standard sender,
        // and each title added below also adds its record number.
        senderRecNos_.push_back(0);
        if (list_) {
            for (int i = 0; i < list_->GetSenderCount(); ++i) {
                std::string title;
                list_->GetSenderTitle(i, title);
                cbxSender_->addItem(FromCp932(title));
                senderRecNos_.push_back(list_->GetSenderRecNo(i));
            }
        }
        values_[kBatchSender] = cbxSender_;
        l->addWidget(cbxSender_, 1, 1);
        l->setRowStretch(2, 1);
    }
    {  // メモ
        auto [w, l] = page("メモ");
        for (int k = 0; k < 8; ++k) {
            l->addWidget(check(w, kBatchKeyword1 + k, FromCp932(g.gKeywordNames[std::size_t(k)])), k, 0);
            QWidget* edit;
            // The first five keywords are plain fields, the last three combo boxes with histories
            // 0 to 2. Values and KeywordsStorable cast by the same k < 5 test, so the split has to
            // change in all three places together.
            if (k < 5) {
                auto* e = new QLineEdit(w);
                // Counts characters: 100 kanji would pass although they take 200 bytes in CP932,
                // hence the byte limit that follows.
                e->setMaxLength(kKeywordBytes);
                LimitTypedBytes(*e, kKeywordBytes);  // the keyword fields hold bytes, not characters
                edit = e;
            } else {
                auto* c = new QComboBox(w);
                c->setEditable(true);
                c->lineEdit()->setMaxLength(kKeywordBytes);
                LimitTypedBytes(*c->lineEdit(), kKeywordBytes);
                if (DMQuvarn215 && DMQuvarn215->KeywordHistory[std::size_t(k - 5)]) {
                    if (const auto& items = DMQuvarn215->KeywordHistory[std::size_t(k - 5)]->Items())
                        for (const THistoryStruct& h : *items) c->addItem(FromCp932(h.Text));
                }
                // A combo box selects its first item when items are added to it while empty.
                // Without this reset the first history text would stand there as if it had been
                // chosen.
                c->setCurrentIndex(-1);
                c->clearEditText();
                edit = c;
            }
            edit->setObjectName(QString("edtKeyword%1").arg(k + 1));
            keywords_[std::size_t(k)] = edit;
            values_[std::size_t(kBatchKeyword1 + k)] = edit;
            l->addWidget(edit, k, 1);
        }
    }
    {  // その他
        auto [w, l] = page("その他");
        l->addWidget(check(w, kBatchSymbolMark, U("シンボルマーク")), 0, 0);
        cbxMark_ = new QComboBox(w);
        cbxMark_->setObjectName("cbxSymbolMark");
        for (const char* m : kMarks) cbxMark_->addItem(U(m));
        values_[kBatchSymbolMark] = cbxMark_;
        l->addWidget(cbxMark_, 0, 1);
        l->addWidget(check(w, kBatchSymbolColor, U("シンボル色")), 1, 0);
        auto* box = new QWidget(w);
        auto* bl = new QHBoxLayout(box);
        bl->setContentsMargins(0, 0, 0, 0);
        pnlColor_ = new QFrame(box);
        pnlColor_->setObjectName("pnlSymbolColor");
        pnlColor_->setFrameShape(QFrame::Box);
        pnlColor_->setMinimumSize(40, 20);
        // Needed for the palette's Window colour, set in UpdateStates, to be painted at all.
        pnlColor_->setAutoFillBackground(true);
        btnColor_ = new QPushButton(U("色の変更"), box);
        btnColor_->setObjectName("btnColor");
        connect(btnColor_, &QPushButton::clicked, this, [this] { ChangeColor(); });
        bl->addWidget(pnlColor_);
        bl->addWidget(btnColor_);
        // The box is registered, not the frame, so that the colour panel and its button are
        // enabled and disabled together.
        values_[kBatchSymbolColor] = box;
        l->addWidget(box, 1, 1);
        l->setRowStretch(2, 1);
    }

    btnStart_ = new QPushButton(U("開始"), this);
    btnStart_->setObjectName("btnStart");
    auto* btnCancel = new QPushButton(U("キャンセル"), this);
    btnCancel->setObjectName("btnCancel");
    connect(btnStart_, &QPushButton::clicked, this, [this] { Start(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnStart_);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(tabs);
    main->addLayout(buttons);

    // A pressed Enter moves the focus on (keyPressEvent); no button takes it.
    for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
    // Connected after all pages and btnStart_ exist, because UpdateStates touches every check box,
    // the colour panel and the start button.
    for (QCheckBox* c : checks_) connect(c, &QCheckBox::toggled, this, [this] { UpdateStates(); });
    // A button that was never checked has not sent toggled yet, so its caption is brought up to
    // date once by hand.
    for (QRadioButton* r : findChildren<QRadioButton*>()) ShowCaptionChecked(*r, r->isChecked());
    UpdateStates();
}

void TBatchChange::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    focusNextChild();
    // Puts the cursor at the end of the field just reached, with nothing selected, so typing does
    // not overwrite its text.
    if (auto* edit = qobject_cast<QLineEdit*>(focusWidget())) edit->end(false);
}

// Works everything out afresh from the check boxes and color_, so it can be called after any
// change and in any order.
void TBatchChange::UpdateStates() {
    bool any = false;
    for (std::size_t i = 0; i < checks_.size(); ++i) {
        ShowCaptionChecked(*checks_[i], checks_[i]->isChecked());
        if (values_[i]) values_[i]->setEnabled(checks_[i]->isChecked());
        any = any || checks_[i]->isChecked();
    }
    QPalette p = pnlColor_->palette();
    // Grey is only what is shown for an unchecked item; color_ keeps the chosen colour, which
    // comes back when the item is checked again.
    p.setColor(QPalette::Window, checks_[kBatchSymbolColor]->isChecked() ? color_ : QColor(Qt::gray));
    pnlColor_->setPalette(p);
    btnStart_->setEnabled(any);
}

// Collects the values of unchecked items too; Flags tells the run which of them to apply.
TBatchValues TBatchChange::Values() const {
    TBatchValues v;
    for (std::size_t i = 0; i < checks_.size(); ++i) v.Flags[i] = checks_[i]->isChecked();
    v.Rec.Group = std::max(0, cbxGroup_->currentIndex());
    v.Rec.PrivCorp = rbPrivate_->isChecked();
    v.Rec.IgnoreName = rbIgnoreOn_->isChecked();
    v.Rec.PrintTarget = rbPrint_[0]->isChecked() ? 1 : rbPrint_[1]->isChecked() ? 2 : 0;
    const int sender = cbxSender_->currentIndex();
    // The standard sender, no choice and an index past the list all give 0. Index 2 gives the
    // record number of the list's second sender.
    v.Rec.Sender = sender > 0 && sender < static_cast<int>(senderRecNos_.size()) ? senderRecNos_[std::size_t(sender)] : 0;
    for (std::size_t k = 0; k < keywords_.size(); ++k) {
        const QString text = k < 5 ? static_cast<QLineEdit*>(keywords_[k])->text()
                                   : static_cast<QComboBox*>(keywords_[k])->currentText();
        // Converted before it is cut, because the limit counts CP932 bytes.
        v.Rec.Keyword[k] = BatchKeywordText(ToCp932(text));
    }
    v.Rec.SymbolMark = cbxMark_->currentIndex() > 0 ? ToCp932(cbxMark_->currentText()) : std::string();
    v.Rec.SymbolColor = BgrFromColor(color_);
    return v;
}

void TBatchChange::ChangeColor() {
    const QPoint at = frameGeometry().topLeft() + QPoint(15, 15);
    // The colour dialog works on a copy, so cancelling it leaves color_ as it was.
    QColor c = color_;
    if (!ChooseColorWithCustomColors(this, c, &at)) return;
    color_ = c;
    UpdateStates();
}

bool TBatchChange::KeywordsStorable() {
    for (std::size_t k = 0; k < keywords_.size(); ++k) {
        // An unchecked keyword is not written, so its text must not hold up the run.
        if (!checks_[kBatchKeyword1 + k]->isChecked()) continue;
        auto* edit = k < 5 ? static_cast<QLineEdit*>(keywords_[k]) : static_cast<QComboBox*>(keywords_[k])->lineEdit();
        if (CheckCp932Field(this, edit->text(), checks_[kBatchKeyword1 + k]->text().toStdString(), true)) continue;
        ShowRefusedField(keywords_[k]);
        return false;
    }
    return true;
}

void TBatchChange::Start() {
    if (!KeywordsStorable()) return;
    const std::string ask = Sjis("一覧で選択したデータを、設定した内容で変更します  ") + "\r\n" + Sjis("よろしいですか？  ");
    if (ShowMsgBoxPos(this, ask, kProductTitle, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // The table has to exist and be open; if not, the run is refused before any transaction is
    // started.
    table::Table* adrs = DMQuvarn215 && DMQuvarn215->AdrsTable && DMQuvarn215->AdrsTable->Active()
                             ? DMQuvarn215->AdrsTable.get()
                             : nullptr;
    if (!list_ || !adrs) {
        ShowMsgBoxPos(this, BatchEntryMissingMessage(), "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    const TBatchValues values = Values();
    // Without a dictionary every address counts as unknown: the codes stay.
    BatchCodeLookup lookup = [](const std::string&, std::string&, std::string&) { return 1; };
    // The dictionary is loaded only when the codes item is checked. If that fails, the run ends
    // here with the table untouched.
    if (values.Flags[kBatchCodes] && lookupMaker_) {
        try {
            lookup = lookupMaker_();
        } catch (const std::exception& e) {
            ShowMsgBoxPos(this, e.what(), "", MB_OK | MB_ICONERROR);
            return;
        }
    }
    TBatchOutcome out;
    {
        // The inner block ends the wait cursor's life before one of the message boxes below is
        // shown.
        WaitCursor wait;
        TBatchSelection s;
        s.GetSelectedIndex = [this] { return list_->GetSelectedIndex(); };
        s.GetLastSelectedIndex = [this] { return list_->GetLastSelectedIndex(); };
        s.IsSelected = [this](int i) { return list_->IsSelected(i); };
        s.GetRecNo = [this](int i) { return list_->GetRecNo(i); };
        s.CurrentIndex = [this] { return list_->CurrentIndex(); };
        out = RunBatchChange(*adrs, s, values, lookup, NowDateTime);
    }
    if (out.status == TBatchOutcome::EntryMissing) {
        ShowMsgBoxPos(this, out.message, "", MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (out.status == TBatchOutcome::Failed) {
        ShowMsgBoxPos(this, out.message, "", MB_OK | MB_ICONERROR);
        return;
    }
    // Only what is stored is handed on.
    if (out.currentChanged)
        if (IEntryEditor* editor = list_->Windows().DataInquiry()) editor->ApplyBatchChange(out.currentValues, values.Flags);
    if (!out.changed.empty()) list_->NotifyRecordsChanged(out.changed);
    // Also reached when no entry needed a change: the run counts as done and the dialog closes.
    accept();
}

// The owner is the Qt parent and deletes the dialog with itself unless it is deleted earlier.
QWidget* MakeBatchChange(QWidget* owner, BatchLookupMaker lookupMaker) {
    return new TBatchChange(owner, std::move(lookupMaker));
}

}  // namespace qv
