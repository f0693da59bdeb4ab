/*
 * Runs the entry editor window: it shows one address-book entry, one directory record or an empty
 * form, and writes the result to the book table. Controls() gathers the form's state into a
 * TEntryControls, helper functions work on that copy, and ShowControls puts it back. The model
 * holds what the form is compared with: a shown record for a book entry, a baseline for a
 * filled-in form. Steps that would replace or close the contents first go through SaveIfModified
 * and stop when it reports a cancel. After a write the address list is refreshed and a row
 * selected, and the directory searches are reached through the list's windows.
 */
#include "entry/DtInqiry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QToolButton>

#include "entry/AddURL.h"
#include "app/listwindow/AdrsList.h"
#include "platform/AppInfo.h"
#include "app/shared/AppSubForm.h"
#include "app/shared/AppSubMsgBox.h"
#include "app/shared/WorkArea.h"
#include "app/shared/AppSubSystem.h"
#include "entry/EntryLinks.h"
#include "entry/CpItmSet.h"
#include "entry/QRMap.h"
#include "entry/WebSch.h"
#include "platform/ProcessLauncher.h"
#include "entry/saving/EntrySaving.h"
#include "entry/EntrySource.h"
#include "platform/IniFile.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"
#include "app/settings/Settings.h"
#include "platform/SilentAbort.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/WaitCursor.h"
#include "platform/WindowPlaces.h"
#include "app/shared/FormNames.h"

namespace qv {

namespace {

// The list texts of the controls that the histories learn, with their lists, in the order they
// learn them: the department, the post, the six honorifics, the keywords 6 to 8.
std::vector<THistoryText> HistoryTexts(const TEntryControls& c, TDMQuvarn215& dm) {
    // A history list that does not exist is passed over, so its text is not learnt. Keywords 6 to
    // 8 sit at indexes 5 to 7 of c.Keyword and go to history lists 0 to 2.
    std::vector<THistoryText> out;
    auto add = [&](const std::unique_ptr<THistoryData>& list, const QString& text) {
        if (list) out.push_back({list.get(), ToCp932(text)});
    };
    add(dm.DptmntHistory, c.Dptmnt);
    add(dm.PostHistory, c.Post);
    add(dm.HonorHistory, c.Honor);
    for (const QString& honor : c.JointHonor) add(dm.HonorHistory, honor);
    for (std::size_t i = 0; i < 3; ++i) add(dm.KeywordHistory[i], c.Keyword[5 + i]);
    return out;
}

// Declared ahead of its definition because ShowMapLink needs it earlier. The unnamed namespace
// further down is the same one, so both name a single function.
table::Table* BookTable();

constexpr const char* kSection = "DATA INQUIRY";

using ::qv::forms::U;

}  // namespace


// ----- Creation ------------------------------------------------------------------------------------

TDataInquiry::TDataInquiry(TAddressList* list)
    : QWidget(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowCloseButtonHint),
      list_(list) {
    setObjectName(QStringLiteral("DataInquiry"));
    setProperty("helpContext", kHelpContext);
    dicSearchMaker_ = ProgramDicSearchMaker();
    codeSearchMaker_ = ProgramAdrsCodeSearchMaker();
    extUrlAsker_ = [](QWidget* owner) -> std::optional<QString> { return AskExtURL(owner); };
    if (list_) {
        listSource_ = std::make_unique<TAddressListSource>(*list_);
        // The source holds a reference to the list window, so it has to go when that window is
        // destroyed. SourceFor then gives null for the address list, and the navigation copes with
        // that.
        connect(list_, &QObject::destroyed, this, [this] { listSource_.reset(); });
    }
    BuildControls();
    ConnectInputAids();
    // Passing the member back to its own setter looks idle, but the setter also enables the
    // look-up buttons, which exist only once BuildControls has run.
    SetDicSearchMaker(dicSearchMaker_);
    bbtnGetJisCode->setEnabled(true);
    ReadSettings();

    RefreshGroupList();
    RefreshSenderList();
    ShowCommonMyNumber();
    UpdateLinkHints();
    UpdateKeywordLabels();
    UpdateKeywordImeModes();
    UpdateProtectMemoLabels();
    UpdateProtectMemoImeModes();
    FillSymbolMarks();
    RefreshDptmntList();
    RefreshPostList();
    RefreshHonorLists();
    for (int i = 0; i < 3; ++i) RefreshKeywordList(i);
    sbtnPriv->setChecked(true);

    ClearControls();
    UpdateProtectMemoAccess();
    btnUpdate->setEnabled(false);
    btnDelete->setEnabled(false);
    UpdateNavigation();
    pgctlData->setCurrentIndex(0);
    setWindowTitle(U(ModeView(EntryMode::NewEntry).Caption));
}

// The position is stored after ScaleByDpi with false, and ReadSettings applies ScaleByDpi with
// true when reading. The two calls must stay a pair, or the window would move between sessions on
// a scaled screen.
TDataInquiry::~TDataInquiry() {
    IniFile ini(SettingsFilePath());
    WriteWindowPlace(ini, kSection, QPoint(ScaleByDpi(x(), false), ScaleByDpi(y(), false)));
    ini.WriteBool(kSection, "ContinualAdd", chkContinualAdd->isChecked());
    ini.UpdateFile();  // a position that could not be kept is not worth a message at close
}

void TDataInquiry::ReadSettings() {
    const IniFile ini(SettingsFilePath());
    adjustSize();
    const QRect area = screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size = sizeHint();
    // Without a stored place the window is centred: a 600 by 400 window on a 1024 by 768 area
    // starts at 212, 184. This default is scaled with false like a stored place, because the move
    // below scales either one with true.
    const QPoint place = ReadWindowPlace(ini, kSection)
                             .value_or(QPoint(ScaleByDpi(area.x() + (area.width() - size.width()) / 2, false),
                                              ScaleByDpi(area.y() + (area.height() - size.height()) / 2, false)));
    move(ScaleByDpi(place.x(), true), ScaleByDpi(place.y(), true));
    chkContinualAdd->setChecked(ini.ReadBool(kSection, "ContinualAdd", false));
    copyItems_ = ReadOutputItems(ini.ReadString(kSection, "CopyItemIndex", ""), ini.ReadString(kSection, "CopyItemCopy", ""),
                                 AdrsExportNumbers());
    lastReturn_ = ini.ReadBool(kSection, "LastReturn", true);
}

void TDataInquiry::CopySettingClick() {
    TCopyItemSet dialog(this);
    {
        // The hourglass covers only the filling and placing of the dialog. The block ends before
        // exec, so it is gone while the user works.
        WaitCursor wait;
        dialog.SetItems(copyItems_, lastReturn_);
        CenterFormOnOwner(&dialog, this);
    }
    if (dialog.exec() != QDialog::Accepted) return;
    // The members change before the file is written. If the write fails, the new choice still
    // holds for this window and only the message tells that it was not kept.
    dialog.GetItems(copyItems_, lastReturn_);
    IniFile ini(SettingsFilePath());
    ini.WriteString(kSection, "CopyItemIndex", OutputItemIndexList(copyItems_));
    ini.WriteString(kSection, "CopyItemCopy", OutputItemFlagList(copyItems_));
    ini.WriteBool(kSection, "LastReturn", lastReturn_);
    if (!ini.UpdateFile()) ShowSaveFailed(this, SettingsFilePath());
}

// ----- Modes ---------------------------------------------------------------------------------------

void TDataInquiry::ApplyMode(EntryMode mode) {
    const TModeView& view = ModeView(mode);
    setWindowTitle(U(view.Caption));
    // AddClick disables this button after registering a search result, so each change of mode has
    // to enable it again.
    btnAdd->setEnabled(true);
    btnUpdate->setEnabled(view.UpdateDelete);
    btnDelete->setEnabled(view.UpdateDelete);
    chkContinualAdd->setEnabled(view.ContinualAdd);
    // The mode can take the tick away but does not put it back, so leaving such a mode does not
    // restore the earlier setting.
    if (view.UntickContinual) chkContinualAdd->setChecked(false);
}

void TDataInquiry::ShowForInquiry(const TAdrsRecord& rec) { ShowEntry(rec, false); }

void TDataInquiry::ShowEntry(const TAdrsRecord& rec, bool keepSearchRow) {
    // Must be non-zero before the window appears: showEvent takes 0 as a new entry and would open
    // the telephone look-up over this one.
    SetViewActive(1);
    // A baseline means the form was filled from something other than a book entry. Its rows in the
    // search windows lose their mark, unless AddClick asks to keep them so that stepping goes on
    // from there.
    if (model_.Baseline()) {
        model_.ReleaseBaseline();
        if (!keepSearchRow) ClearSourceRows(true, false);
    }
    ApplyMode(EntryMode::BookEntry);
    TAdrsRecord shown = rec;
    TEntryControls c = Controls();
    FillFromRecord(shown, MappingContext(), c);
    ShowControls(c);
    // The model gets the record after the form is filled from it, so later comparisons run against
    // what is shown.
    model_.SetShownRecord(shown);
    UpdateNavigation();
    if (isVisible() && pgctlData->currentIndex() == 0) FocusGroup();
}

// The counterpart of ShowEntry for data that is not in the book yet: it drops the shown record and
// the list's current row, then takes a baseline instead. An empty fill is allowed and leaves a
// cleared form.
void TDataInquiry::ShowForRegister(const std::function<void(TEntryControls&)>& fill) {
    SetViewActive(1);
    if (model_.ShownRecord()) {
        model_.ReleaseShownRecord();
        if (listSource_) listSource_->SetCurrentIndex(-1);
    }
    ApplyMode(EntryMode::DirectoryRecord);
    // Cleared before Controls() is read, so that a field which fill leaves alone is blank and does
    // not carry over from the previous entry.
    ClearControls();
    TEntryControls c = Controls();
    if (fill) fill(c);
    // The cut comes before ShowControls and the baseline, so both see the same shortened texts and
    // the cut itself is not taken for a user's change.
    CutToEditLimits(c);
    ShowControls(c);
    // With OutOfTarget on, an untouched directory record is no change to ask about.
    model_.TakeBaseline(G().gOutOfTarget, Controls(), MappingContext());
    UpdateNavigation();
    if (isVisible() && pgctlData->currentIndex() == 0) FocusGroup();
}

void TDataInquiry::StartNewEntry() {
    // A hidden window only notes that a new entry is wanted, and showEvent starts it when the
    // window appears. A visible one goes through the button, with its question about unsaved
    // changes.
    if (!isVisible()) {
        SetViewActive(0);
        return;
    }
    bbtnNew->click();
}

void TDataInquiry::NewClick() {
    {
        WaitCursor wait;
        // Asked before anything is released, because the comparison needs the shown record or the
        // baseline, and a cancel must leave the form as it was.
        if (SaveIfModified(false, true) == kSaveCancelled) return;
        SetViewActive(0);
        model_.ReleaseBaseline();
        model_.ReleaseShownRecord();
        ClearSourceRows(true, true);
        ApplyMode(EntryMode::NewEntry);
        UpdateNavigation();
        ClearControls();
    }
    // The dictionary dialog waits for the user: no hourglass over it.
    NewEntryStarted();
}

// A new entry starts with the telephone look-up, its area code offered.
void TDataInquiry::NewEntryStarted() {
    OpenDicSearch(0, QString(), true);
    FocusGroup();
}

void TDataInquiry::FocusGroup() {
    if (cbxGroup->isVisible()) cbxGroup->setFocus();
}

void TDataInquiry::SetSourceMode(int mode) {
    if (model_.SetSourceMode(mode)) Recolour();
}

void TDataInquiry::SetViewActive(int value) {
    if (model_.SetViewActive(value)) Recolour();
}

// ----- Navigation ----------------------------------------------------------------------------------

IEntrySource* TDataInquiry::SourceFor(int mode) const {
    // The search windows are found by form kind and cast to the interface. A window that is not
    // open, a missing list and an unknown mode end as null, which callers must expect.
    switch (mode) {
    case kSourceAddressList: return listSource_.get();
    case kSourceNameSearch:
        return list_ ? dynamic_cast<IEntrySource*>(list_->Windows().Get(FormKind::NameAdrsSearch)) : nullptr;
    case kSourceCategorySearch:
        return list_ ? dynamic_cast<IEntrySource*>(list_->Windows().Get(FormKind::CategorySearch)) : nullptr;
    default: return nullptr;
    }
}

void TDataInquiry::ClearSourceRows(bool searches, bool list) {
    // Index -1 stands for no current row. SearchHasCurrentRow tests for 0 or more, so after this
    // call AddClick no longer treats the form as a search result.
    if (searches)
        for (int mode : {kSourceNameSearch, kSourceCategorySearch})
            if (IEntrySource* s = SourceFor(mode)) s->SetCurrentIndex(-1);
    if (list && listSource_) listSource_->SetCurrentIndex(-1);
}

void TDataInquiry::Recolour() {
    if (!list_) return;
    for (FormKind kind : {FormKind::NameAdrsSearch, FormKind::CategorySearch})
        if (auto* search = list_->Windows().As<IDirectorySearchForm>(kind)) search->UpdateResultColor();
    list_->UpdateListColor();
}

void TDataInquiry::ApplyNavigation(const TNavigation& nav) {
    sbtnFirst->setEnabled(nav.First);
    sbtnPrior->setEnabled(nav.Prior);
    sbtnNext->setEnabled(nav.Next);
    sbtnLast->setEnabled(nav.Last);
    lblNowRec->setText(nav.NowRec);
    lblTotalRec->setText(nav.TotalRec);
}

void TDataInquiry::UpdateNavigation() { ApplyNavigation(NavigationOf(SourceFor(SourceMode()))); }

void TDataInquiry::ClearNavigation() { ApplyNavigation(TNavigation{}); }

void TDataInquiry::StepClick(int step) {
    WaitCursor wait;
    // With reselect false the save leaves the list unrefreshed, so the step is counted from the
    // rows as they stood. The refresh follows at the end, and only if something was written.
    const int saved = SaveIfModified(false, false);
    if (saved == kSaveCancelled) return;
    // The result lists of the directory searches step through their own records, which they hand
    // over for registration; the address list gives entries.
    if (SourceMode() == kSourceAddressList && listSource_) {
        TAdrsRecord rec;
        if (listSource_->ReadEntry(step, rec)) ShowForInquiry(rec);
        // ShowEntry works on its own copy of the record, so clearing this one does not touch what
        // is shown.
        ClearAdrsRecord(rec);
    } else if (IEntrySource* search = SourceMode() == kSourceAddressList ? nullptr : SourceFor(SourceMode())) {
        // ReadResult supplies the function that fills the controls, and ShowForRegister calls it
        // at the right moment, after the form has been cleared.
        std::function<void(TEntryControls&)> fill;
        if (search->ReadResult(step, fill)) ShowForRegister(fill);
    }
    if (saved == kSaveWritten && list_) {
        list_->RefreshList(false, true, true);
        list_->SelectRow(list_->CurrentIndex(), false, false);
        UpdateNavigation();
    }
}

// ----- Senders and links ---------------------------------------------------------------------------

void TDataInquiry::SetSender(int senderRecNo) {
    if (!model_.ShownRecord()) return;
    model_.SetShownSender(senderRecNo);
    const int index = SenderItemIndex(SenderItems(), senderRecNo);
    cbxSender->setCurrentIndex(index);
    // The held number is read back from the chosen item. An index outside the list gives an
    // invalid QVariant, which toInt turns into 0.
    held_.SenderNo = cbxSender->itemData(index).toInt();
}

// The link buttons' hints come with the links.
void TDataInquiry::UpdateLinkHints() {
    bbtnMap->setToolTip(MapButtonHint(G().gMapSoft));
    bbtnRoot->setToolTip(RouteButtonHint(G().gRootSoft));
}

void TDataInquiry::ShowMapLink() {
    WaitCursor wait;
    const bool shown = model_.ShownRecord().has_value();
    const int mapSoft = G().gMapSoft;
    const TMapPositionRule rule = MapPositionRule(mapSoft, shown);
    // The position is stored unasked under TakeUnasked and after a Yes under Ask. Under another
    // rule the map is shown and the position dropped.
    bool store = rule == TMapPositionRule::TakeUnasked;
    if (rule == TMapPositionRule::Ask)
        store = ShowMsgBoxPos(this, text::Sjis("地図で指定した座標の緯度経度を保存してもよろしいですか？  "), kProductTitle,
                              MB_YESNO | MB_ICONQUESTION) == IDYES;

    const TEntryControls c = Controls();
    const QRect frame = frameGeometry();
    // QRect's right and bottom lie inside the rectangle, so 1 is added to pass the edge just past
    // it. A window at left 100 and 400 wide has right() 499 and passes 500.
    TEntryMapRequest request = MakeEntryMapRequest(mapSoft, EntryMapParams(c, G().gMapSearchKind), store,
                                                   {frame.left(), frame.top(), frame.right() + 1, frame.bottom() + 1});
    request.Owner = this;
    request.NothingToShow = [this] {
        ShowMsgBoxPos(this, text::Sjis("電話番号を入力してください  "), kProductTitle, MB_OK | MB_ICONINFORMATION);
        edtTel->setFocus();
    };
    const TEntryMapDispatch& dispatch = EntryMapDispatch();
    // The dispatch runs even when nothing is to be stored, as it is what shows the map. Only after
    // it succeeds do the request's parameters hold a position worth reading.
    if (!dispatch || !dispatch(request) || !store) return;

    const auto latitude = static_cast<std::int32_t>(request.Params.Latitude);
    const auto longitude = static_cast<std::int32_t>(request.Params.Longitude);
    // An unmoved position ends here, so the row is not written for nothing.
    if (latitude == c.PosLatitude && longitude == c.PosLongitude) return;
    held_.PosLatitude = latitude;
    held_.PosLongitude = longitude;
    if (!shown) return;
    // The row takes the position at once. Should that fail, the shown record keeps the old one, so
    // the new position stays an unsaved change that the next save writes.
    table::Table* t = BookTable();
    TAdrsRecord rec = *model_.ShownRecord();
    if (t && WriteEntryPosition(*t, rec.RecNo, latitude, longitude)) {
        rec.Latitude = latitude;
        rec.Longitude = longitude;
        // The shown record takes the position together with the row, so the position does not
        // count as an unsaved change afterwards.
        model_.SetShownRecord(rec);
    } else {
        ShowSaveFailed(this, t ? t->FileName() : std::filesystem::path());
    }
}

void TDataInquiry::ShowRouteLink() {
    if (const TEntryRouteDispatch& dispatch = EntryRouteDispatch()) {
        const TEntryControls c = Controls();
        dispatch({G().gRootSoft, c.PosLatitude, c.PosLongitude, this});
        return;
    }
    const char* message = RouteNotInstalledMessage(G().gRootSoft);
    // An empty message text means that the button does nothing and says nothing.
    if (*message) ShowMsgBoxPos(this, text::Sjis(message), kProductTitle, MB_OK | MB_ICONINFORMATION);
}

std::unique_ptr<TQRCodeMap> TDataInquiry::MakeQRMap() {
    // The dialog has both a Qt parent and a unique_ptr. The pointer destroys it first, and a
    // QObject removes itself from its parent then, so it is not deleted twice.
    auto dialog = std::make_unique<TQRCodeMap>(this);
    CenterFormOnOwner(dialog.get(), this);
    dialog->SetAddress(edtTdfkn->text() + edtAdrs1->text() + edtAdrs2->text() + edtAdrs3->text());
    return dialog;
}

void TDataInquiry::QRMapClick() { MakeQRMap()->exec(); }

std::unique_ptr<TWebSearch> TDataInquiry::MakeWebSearch() {
    auto dialog = std::make_unique<TWebSearch>(this);
    CenterFormOnOwner(dialog.get(), this);
    // The company name is offered only while its field is enabled. Otherwise the search starts
    // with an empty word.
    dialog->SetWord(nmedtCorpKanji->isEnabled() ? nmedtCorpKanji->text() : QString());
    return dialog;
}

void TDataInquiry::WebSearchClick() { MakeWebSearch()->exec(); }

void TDataInquiry::GetURLClick() {
    edtURL->setText(BrowserAddressReader::Current().ReadAddress().trimmed());
    edtURL->end(false);
    edtURL->setFocus();
}

void TDataInquiry::OpenURLClick() {
    const QString url = HomePageUrl(edtURL->text());
    if (url.isEmpty()) {
        ShowMsgBoxPos(this, text::Sjis("ホームページURLを入力してください  "), kProductTitle, MB_OK | MB_ICONINFORMATION);
        edtURL->end(false);
        edtURL->setFocus();
        return;
    }
    ProcessLauncher::Current().OpenWithDesktop(url.toStdString());
}

void TDataInquiry::EMailClick(int tag) {
    QLineEdit* field = tag == 0 ? edtEMail1 : edtEMail2;
    const QString url = MailUrl(field->text());
    if (url.isEmpty()) {
        ShowMsgBoxPos(this, text::Sjis("メールアドレスを入力してください  "), kProductTitle, MB_OK | MB_ICONINFORMATION);
        field->end(false);
        field->setFocus();
        return;
    }
    // An address typed or imported with a query can make the mail program attach a file of the
    // user's: the list of links' rule refuses such a link here too, saying so.
    if (ClassifyExtLink(url) == ExtLinkOpen::Refused) {
        ShowMsgBoxPos(this, ToCp932(U(kMailLinkRefusedText)), kProductTitle, MB_OK | MB_ICONINFORMATION);
        field->setFocus();
        return;
    }
    EnsureMailtoUrlProtocol();
    if (!ProcessLauncher::Current().OpenWithDesktop(url.toStdString()))
        ShowMsgBoxPos(this, text::Sjis("メールソフトが起動できませんでした  \r\nResult = 0  "), kProductTitle,
                      MB_OK | MB_ICONINFORMATION);
}

void TDataInquiry::ShowCommonMyNumber() {
    lblEnvMyNumber->setText(G().gMyNumberLabel.empty() ? U("共通マイナンバー") : FromCp932(G().gMyNumberLabel));
    // The shown text depends on whether the protected fields are closed, which is why
    // UpdateProtectMemoAccess calls this again whenever that access may have changed.
    edtEnvMyNumber->setText(CommonMyNumberShown(G().gMyNumber, ProtectedFieldsClosed()));
}

void TDataInquiry::UpdateProtectMemoAccess() {
    TEntryControls c = Controls();
    SetProtectedAccess(c, MappingContext());
    // Only the protected widgets are refreshed. A full ShowControls is not needed, since the
    // access changed and not the entry.
    ApplyProtectedWidgets(c);
    ShowCommonMyNumber();
}

// ----- Saving and closing --------------------------------------------------------------------------

// The editor's own saving, for the unsaved-change prompt.
class TEditorSaver final : public IEntrySaver {
public:
    // The reference stays valid because the editor owns the saver through saver_ and so outlives
    // it.
    explicit TEditorSaver(TDataInquiry& editor) : editor_(editor) {}
    bool Validate(bool isNew) override { return editor_.ValidateEntry(isNew); }
    int Write(bool reselect) override { return editor_.WriteForPrompt(reselect); }

private:
    TDataInquiry& editor_;
};

void TDataInquiry::SetSaver(std::unique_ptr<IEntrySaver> saver) { saver_ = std::move(saver); }

int TDataInquiry::SaveIfModified(bool onClose, bool reselect) {
    // The editor's own saver is made on first need. A saver given through SetSaver earlier is used
    // instead, and setting a null one brings the default back here.
    if (!saver_) saver_ = std::make_unique<TEditorSaver>(*this);
    return model_.SaveIfModified(onClose, reselect, Controls(), MappingContext(), this, *saver_);
}

void TDataInquiry::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (ViewActive() != 0) {
        FocusGroup();
        return;
    }
    setWindowTitle(U(ModeView(EntryMode::NewEntry).Caption));
    // Queued, so the look-up dialog opens after the show event has returned and not inside it,
    // where its modal loop would hold up the showing. With this as the context object, the call is
    // dropped if the window is destroyed first.
    QMetaObject::invokeMethod(this, [this] { NewEntryStarted(); }, Qt::QueuedConnection);
}

void TDataInquiry::closeEvent(QCloseEvent* event) {
    if (SaveIfModified(true, true) == kSaveCancelled) {
        event->ignore();
        return;
    }
    model_.ReleaseBaseline();
    model_.ReleaseShownRecord();
    // Set on the model directly, not through SetSourceMode of this class, so the lists are
    // recoloured once, below, after the rows are cleared too.
    model_.SetSourceMode(kSourceClosed);
    ClearSourceRows(true, true);
    Recolour();
    event->accept();
}

void TDataInquiry::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Goes through close() and so through closeEvent, which means Escape also asks about
        // unsaved changes.
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ----- Validation and writing ----------------------------------------------------------------------

namespace {
// Null when the data module or its table is not there. WriteEntry turns that into kWriteError, and
// DeleteClick into its own message.
table::Table* BookTable() { return DMQuvarn215 && DMQuvarn215->AdrsTable ? DMQuvarn215->AdrsTable.get() : nullptr; }
}  // namespace

bool TDataInquiry::ValidateEntry(bool isNew) {
    const auto& shown = model_.ShownRecord();
    const auto refusal = CheckEntry(Controls(), isNew, shown ? &*shown : nullptr, BookCodeInUse(BookTable()));
    if (!refusal) return true;
    ShowMsgBoxPos(this, refusal->Message, kProductTitle, MB_OK | MB_ICONINFORMATION);
    // The page that holds the field: a text that cannot be stored may be on any page.
    QWidget* field = findChild<QWidget*>(QString::fromLatin1(refusal->Field));
    int page = 0;
    for (int i = 0; field && i < pgctlData->count(); ++i)
        if (pgctlData->widget(i)->isAncestorOf(field)) page = i;
    // The page is turned before the focus is set, so the field is visible when it receives it.
    pgctlData->setCurrentIndex(page);
    auto* combo = qobject_cast<QComboBox*>(field);
    // An editable combo box is handled through its inner line edit. One that is not editable has
    // none, so it only receives the focus.
    if (auto* edit = combo ? combo->lineEdit() : qobject_cast<QLineEdit*>(field)) {
        if (refusal->CaretAtEnd) edit->end(false);
        else edit->selectAll();
    }
    if (field) field->setFocus();
    return false;
}

int TDataInquiry::WriteEntry(bool edit, std::int32_t* recNo) {
    table::Table* t = BookTable();
    if (!t) return kWriteError;
    const auto& shown = model_.ShownRecord();
    const TEntryControls c = Controls();
    TEntryWrite w;
    // The shown record is handed over for an addition as well as for a change, so a copy
    // registered from a shown entry is built on that entry too.
    w.Rec = StoreToRecord(c, MappingContext(), shown ? &*shown : nullptr);
    w.Edit = edit;
    w.SameNumCheck = G().gSameNum;
    // The callback captures c and other locals by reference, so WriteEntryRow has to call it
    // before returning and must not keep it.
    w.AfterPost = [&] {
        if (DMQuvarn215) UpdateHistories(HistoryTexts(c, *DMQuvarn215), NowDateTime());
    };
    return WriteEntryRow(*t, w, this, recNo);
}

int TDataInquiry::WriteForPrompt(bool reselect) {
    // A shown record means its row is changed, and no shown record means a row is added. recNo
    // receives the row's number either way and is used below to find it in the list.
    const bool shown = model_.ShownRecord().has_value();
    std::int32_t recNo = -1;
    const int result = WriteEntry(shown, &recNo);
    if (result == kWriteError) ShowMsgBoxPos(this, "update error", std::string(), MB_OK);
    if (result != kWriteDone || !list_) return result;
    if (reselect) {
        list_->RefreshList(false, true, true);
        list_->SelectRow(list_->IndexOfRecNo(recNo), false, true);
    }
    // Only a changed record is announced to the list, not an added one.
    if (shown) list_->NotifyRecordsChanged({recNo});
    return result;
}

bool TDataInquiry::SearchHasCurrentRow() const {
    for (int mode : {kSourceNameSearch, kSourceCategorySearch})
        if (IEntrySource* s = SourceFor(mode); s && s->CurrentIndex() >= 0) return true;
    return false;
}

void TDataInquiry::CloseUnasked() {
    // The flag has to be set before close(), because closeEvent runs inside that call and asks the
    // model about unsaved changes.
    model_.SetSkipSaveCheck(true);
    close();
}

void TDataInquiry::AddClick() {
    // Stays -1 without a list window or a matching row. The branches below then find nothing to
    // show, and either close the window or keep the form as it is.
    int row = -1;
    {
        WaitCursor wait;
        if (!ValidateEntry(true)) return;
        std::int32_t recNo = -1;
        const int result = WriteEntry(false, &recNo);
        if (result == kWriteError) ShowMsgBoxPos(this, "add error", std::string(), MB_OK);
        if (result != kWriteDone) return;
        if (list_) {
            list_->RefreshList(false, true, true);
            row = list_->IndexOfRecNo(recNo);
            list_->SelectRow(row, false, true);
        }
    }
    if (!model_.ShownRecord() && chkContinualAdd->isChecked()) {
        // The button leads back to the question about unsaved changes. The entry has just been
        // written, so that question is skipped this once.
        model_.SetSkipSaveCheck(true);
        bbtnNew->click();
    } else if (model_.ShownRecord()) {
        // The shown entry was registered again as a new row: that row is shown now.
        TAdrsRecord rec;
        if (list_ && row >= 0 && list_->ReadRecord(row, rec)) ShowForInquiry(rec);
        else CloseUnasked();
        ClearAdrsRecord(rec);
    } else if (SearchHasCurrentRow()) {
        // The registered record is an entry of the book now: it shows as one (the search keeps its
        // row, so stepping goes on from there), and 登録 cannot add it a second time.
        TAdrsRecord rec;
        if (list_ && row >= 0 && list_->ReadRecord(row, rec)) ShowEntry(rec, true);
        else model_.TakeBaseline(true, Controls(), MappingContext());
        ClearAdrsRecord(rec);
        // Must follow ShowEntry, whose ApplyMode enables the button again.
        btnAdd->setEnabled(false);
    } else {
        CloseUnasked();
    }
}

void TDataInquiry::UpdateClick() {
    WaitCursor wait;
    // An unchanged entry ends here without a message, and neither the table nor the list is
    // touched.
    if (!ValidateEntry(false) || !IsModified()) return;
    std::int32_t recNo = -1;
    const int result = WriteEntry(true, &recNo);
    if (result == kWriteError) ShowMsgBoxPos(this, "update error", std::string(), MB_OK);
    if (result != kWriteDone || !list_) return;
    const int remembered = list_->CurrentIndex();
    list_->RefreshList(false, true, true);
    // If the refresh lost the current row, the earlier one is used, cut to the last row.
    // Remembered row 9 with 9 records left becomes 8, and an empty list gives -1, which closes the
    // window below.
    int row = list_->CurrentIndex() >= 0 ? list_->CurrentIndex() : remembered;
    row = std::min(row, list_->GetRecordCount() - 1);
    list_->SelectRow(row, false, true);
    list_->NotifyRecordsChanged({recNo});
    TAdrsRecord rec;
    if (row >= 0 && list_->ReadRecord(row, rec)) ShowForInquiry(rec);
    else CloseUnasked();
    ClearAdrsRecord(rec);
}

void TDataInquiry::DeleteClick() {
    if (!model_.ShownRecord()) return;
    if (ShowMsgBoxPos(this, text::Sjis("このデータを削除します  \r\nよろしいですか？  "), kProductTitle,
                      MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    WaitCursor wait;
    // Copied now, because the number is needed for the notice to the list after the row itself is
    // gone.
    const std::int32_t recNo = model_.ShownRecord()->RecNo;
    table::Table* t = BookTable();
    if (!t || !DeleteEntryRow(*t, recNo)) {
        // Said, so that the entry is not taken for gone; the window stays.
        ShowMsgBoxPos(this, text::Sjis("データを削除できませんでした  "), kProductTitle, MB_OK | MB_ICONERROR);
        return;
    }
    if (list_) {
        const int remembered = list_->CurrentIndex();
        list_->RefreshList(false, true, true);
        // The same index now holds the entry that followed the deleted one. After deleting the
        // last of 10, row 9 is cut to 8, and an emptied list gives -1.
        list_->SelectRow(std::min(remembered, list_->GetRecordCount() - 1), false, true);
        list_->NotifyRecordsDeleted({recNo});
    }
    CloseUnasked();
}

// ----- Fills ---------------------------------------------------------------------------------------

void TDataInquiry::SetDicSearchMaker(TDicSearchMaker maker) {
    dicSearchMaker_ = std::move(maker);
    // An empty maker disables the look-up buttons, and OpenDicSearch returns at once in that case.
    for (QPushButton* b : bbtnLookup) b->setEnabled(static_cast<bool>(dicSearchMaker_));
}

void TDataInquiry::OpenDicSearch(int kind, const QString& text, bool showSaveTel) {
    if (!dicSearchMaker_) return;
    std::unique_ptr<IDicSearchDialog> dialog = dicSearchMaker_(this);
    if (!dialog) return;
    dialog->SetListHelpContext(34);
    dialog->SetOptions(IDicSearchDialog::kTelWithDirectory | IDicSearchDialog::kTelPage | IDicSearchDialog::kPostalPage |
                           IDicSearchDialog::kAddressPage,
                       1, showSaveTel);
    const int started = dialog->StartSearch(kind, ToCp932(text));
    // A start value of 1 means a result is ready without showing the dialog, and 0 means the user
    // has to choose in it. A cancelled dialog or another value ends the look-up with the form
    // unchanged.
    if (started != 1 && (started != 0 || !dialog->ExecModal())) return;
    if (dialog->ResultKind() == IDicSearchDialog::kBookEntry) {
        const int recNo = dialog->GetSelectedRecNo();
        // The number is taken first and the dialog destroyed next, so it is gone before the
        // question about unsaved changes appears.
        dialog.reset();
        // Another entry is about to be shown: what was typed is offered for saving first.
        const int saved = SaveIfModified(false, false);
        if (saved == kSaveCancelled || !list_) return;
        // The refresh comes before the row is looked up, so that IndexOfRecNo searches the rows as
        // they are after the save.
        if (saved == kSaveWritten) list_->RefreshList(false, true, true);
        TAdrsRecord rec;
        const int row = list_->IndexOfRecNo(recNo);
        // An entry that is not among the list's rows is read by its record number instead.
        const bool read = row >= 0 ? list_->ReadRecord(row, rec) : list_->ReadRecordByRecNo(recNo, rec);
        if (read) {
            // Set before the entry is shown, because ShowEntry updates the navigation buttons from
            // the current source.
            SetSourceMode(kSourceAddressList);
            ShowForInquiry(rec);
        }
        ClearAdrsRecord(rec);
        return;
    }
    TDicFillResult result;
    dialog->GetResult(result);
    const int resultKind = dialog->ResultKind();
    dialog.reset();
    // The result is laid over the present contents of the form, not over a cleared one.
    TEntryControls c = Controls();
    FillFromDicResult(c, result, resultKind);
    ShowControls(c);
    model_.TakeBaseline(G().gOutOfTarget, Controls(), MappingContext());
}

void TDataInquiry::LookupClick(int tag) {
    const TLookup lookup = LookupOf(Controls(), tag);
    // The text and the target field are taken from the form before the dialog changes it. The
    // caret returns to the target even when the look-up was cancelled.
    OpenDicSearch(tag, lookup.Text, false);
    if (auto* target = findChild<QLineEdit*>(QString::fromLatin1(lookup.Target))) {
        target->end(false);
        target->setFocus();
    }
}

void TDataInquiry::GetJisCodeClick() {
    const QString address = AddressForCode(Controls());
    if (address.isEmpty()) {
        edtJisCode->clear();
        lblKajoCode->clear();
        return;
    }
    try {
        const std::optional<TAdrsCodes> codes = FindAdrsCodes(codeSearchMaker_, G().gExePath, address);
        // An address without codes leaves the codes already shown. Only an empty address clears
        // them, above.
        if (!codes) return;
        edtJisCode->setText(codes->Jis);
        lblKajoCode->setText(codes->Kajo);
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        // The library's own message, as any error that reaches the program is shown.
        ShowMsgBoxPos(this, e.what(), std::string(), MB_OK | MB_ICONERROR);
    }
}

void TDataInquiry::ApplyBatchChange(const TAdrsRecord& entry, const TBatchFlags& flags) {
    if (!model_.ShownRecord()) return;
    TAdrsRecord shown = *model_.ShownRecord();
    TEntryControls c = Controls();
    // The batch items go into both the form and the record it is compared with, so they do not
    // count as the user's unsaved changes.
    ApplyBatchItems(c, shown, entry, flags, MappingContext());
    ShowControls(c);
    model_.SetShownRecord(shown);
}

// A window that is not a TAddressList casts to null, and the editor then works without a list. The
// editor has no Qt parent, so the list window does not delete it.
QWidget* MakeDataInquiry(QWidget* listWindow) { return new TDataInquiry(qobject_cast<TAddressList*>(listWindow)); }

}  // namespace qv
