#include "WordSch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "AdrsListDefs.h"
#include "AppSubForm.h"
#include "AppInfo.h"
#include "AppSubMsgBox.h"
#include "EnterKey.h"
#include "FieldCipher.h"
#include "KeywdEdt.h"
#include "MessageBoxService.h"
#include "QtText.h"
#include "RecordAccess.h"
#include "Settings.h"
#include "SjisLiteral.h"
#include "WaitCursor.h"

namespace qv {

TWordSearch::TWordSearch(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("WordSearch"));
    setProperty("helpContext", kHelpContext);
    setWindowTitle(QString::fromUtf8("一覧内のワード検索"));
    FixDialogBorder(*this);

    edtWord = new QLineEdit(this);
    edtWord->setObjectName(QStringLiteral("edtWord"));
    SetImeMode(edtWord, kImeHiragana);
    edtWord->installEventFilter(this);
    btnSearch = new QPushButton(QString::fromUtf8("検索"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnClear = new QPushButton(QString::fromUtf8("検索の解除"), this);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QString::fromUtf8("表示しているアドレス帳一覧の内容を、指定した文字列で検索します"), this));
    layout->addWidget(new QLabel(QString::fromUtf8("該当する文字列のある行が見つかれば、その行に移動します"), this));
    layout->addWidget(edtWord);
    layout->addWidget(new QLabel(QString::fromUtf8("※アドレス帳の件数が多い場合、検索に時間がかかる場合があります"), this));
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(btnClear);
    bottom->addStretch();
    bottom->addWidget(btnSearch);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    connect(btnSearch, &QPushButton::clicked, this, &TWordSearch::accept);
    connect(btnClear, &QPushButton::clicked, this, &TWordSearch::btnClearClick);
    connect(btnCancel, &QPushButton::clicked, this, &TWordSearch::reject);
    edtWord->setFocus();
}

void TWordSearch::SetWord(const QString& text) {
    edtWord->setText(text);
    edtWord->end(false);
    edtWord->selectAll();
}

QString TWordSearch::GetWord() const {
    return TrimBlanks(edtWord->text());
}

void TWordSearch::btnClearClick() {
    edtWord->clear();
    accept();
}

bool TWordSearch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtWord && IsEnterKey(event)) {
        btnSearch->setFocus();  // without pressing it
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool FindWord(IWordSearchList& list, const std::u16string& word, int& wordSearchStart, QWidget* owner) {
    const int count = list.RowCount();
    if (count <= 0 || word.empty()) return false;

    WaitCursor wait;

    int start = wordSearchStart;
    if (start == -1) start = std::max(list.FocusedRow(), 0);
    // The row after a hit on the last row is the row count: the search wraps to the first row.
    if (start < 0 || start >= count) start = 0;
    for (int visited = 0; visited < count; ++visited) {
        const int row = (start + visited) % count;
        const std::optional<bool> found = list.RowContains(row, word);
        if (!found) {
            ShowMsgBoxPos(owner, text::Sjis("アドレス帳が読み出せませんでした  "), kProductTitle, MB_OK | MB_ICONERROR);
            return false;
        }
        if (*found) {
            list.SelectRow(row);
            wordSearchStart = row + 1;
            return true;
        }
    }
    return false;
}

std::optional<bool> IWordSearchList::RowContains(int row, std::u16string_view word) {
    const auto cells = ShownCells(row);
    if (!cells) return std::nullopt;
    for (const auto& cell : *cells)
        if (cell.find(word) != std::u16string::npos) return true;
    return false;
}

bool IsMyNumberColumn(int id) { return id == 13 || (id >= 29 && id <= 33); }

namespace {

bool NumbersMasked() { return !G().gAdminPassword.empty() && !G().gAdminMode; }

}  // namespace

TWordSearchTexts::Basis TWordSearchTexts::BasisOf(const table::Table& adrs, const std::vector<int>& columnIds) {
    Basis basis;
    basis.File = adrs.FileName();
    basis.Stamp = adrs.Stamp();
    basis.Columns = columnIds;
    basis.GroupNames = G().gGroupNames;
    basis.Masked = NumbersMasked();
    basis.ProtectKey = ProtectKey();
    return basis;
}

void TWordSearchTexts::Clear() {
    basis_.reset();
    rowNumber_ = false;
    recNo_.clear();
    start_.clear();
    text_.clear();
}

void TWordSearchTexts::Prepare(table::Table& adrs, const std::vector<int>& columnIds,
                               const std::function<bool(std::size_t, std::size_t)>& step) {
    Basis basis = BasisOf(adrs, columnIds);
    if (basis_ && *basis_ == basis && basis.Stamp) return;
    Clear();
    const TCellFields fields = CellFieldsOf(adrs);
    // The columns that come from the entry, and the fields they read in one bulk read.
    std::vector<int> columns;
    bool rowNumber = false;
    for (int id : columnIds) {
        if (id == kColSymbol) continue;
        if (id == kColRowNumber) {
            rowNumber = true;
            continue;
        }
        columns.push_back(id);
    }
    std::vector<int> read = {adrs.FieldNo("RecNo")};
    std::vector<int> columnOf(adrs.Definition().fields.size(), -1);
    for (int id : columns)
        for (int field : CellSourceFields(fields, id))
            if (columnOf[static_cast<std::size_t>(field)] < 0) {
                columnOf[static_cast<std::size_t>(field)] = static_cast<int>(read.size());
                read.push_back(field);
            }
    const std::size_t total = static_cast<std::size_t>(std::max(adrs.RecordCount(), 0));
    std::vector<std::int32_t> recNos;
    std::vector<std::size_t> starts;
    TextBlock text;
    constexpr std::size_t kSampleRows = 1024;
    recNos.reserve(total);
    starts.reserve(total + 1);
    bool stopped = false;
    adrs.ReadColumns(read, "", [&](const table::Table::ColumnRow& row) {
        recNos.push_back(row.Integer(0));
        starts.push_back(text.size());
        for (int id : columns) {
            // A number that cannot be deciphered leaves its cell and the ones after it empty.
            const auto cell = CellText(row, columnOf, fields, id, 0);
            if (!cell) break;
            // The list shows a masked number as asterisks; the search must not find the number
            // behind them, nor the asterisks.
            if (basis.Masked && IsMyNumberColumn(id)) continue;
            text += *cell;
            text += u'\0';
        }
        // The room for the texts is guessed from the first rows, so that they are not copied to
        // a larger block again and again while they come in.
        if (recNos.size() == kSampleRows && total > kSampleRows) text.reserve(text.size() / kSampleRows * total * 5 / 4 + 64);
        if (step && recNos.size() % 1024 == 0 && !step(recNos.size(), total)) stopped = true;
        return !stopped;
    });
    if (stopped) return;
    starts.push_back(text.size());
    recNo_ = std::move(recNos);
    start_ = std::move(starts);
    text_ = std::move(text);
    rowNumber_ = rowNumber;
    // The texts belong to the table as it was before the reading; a change meanwhile shows in the
    // stamp next time.
    basis_ = std::move(basis);
}

std::optional<bool> TWordSearchTexts::Contains(std::int32_t recNo, int rowIndex, std::u16string_view word) const {
    std::size_t row;
    // RecNos are numbered from 1 and seldom have gaps: most entries sit at recNo - 1.
    if (recNo >= 1 && static_cast<std::size_t>(recNo) <= recNo_.size() && recNo_[static_cast<std::size_t>(recNo) - 1] == recNo) {
        row = static_cast<std::size_t>(recNo) - 1;
    } else {
        const auto it = std::lower_bound(recNo_.begin(), recNo_.end(), recNo);
        if (it == recNo_.end() || *it != recNo) return std::nullopt;
        row = static_cast<std::size_t>(it - recNo_.begin());
    }
    if (rowNumber_) {
        const std::string number = std::to_string(rowIndex + 1);
        if (std::u16string(number.begin(), number.end()).find(word) != std::u16string::npos) return true;
    }
    // Every cell ends in a NUL that no word holds, so a hit never runs from one cell into the next.
    const std::u16string_view texts(text_.data() + start_[row], start_[row + 1] - start_[row]);
    if (word.find(u'\0') != std::u16string_view::npos) return false;
    return texts.find(word) != std::u16string_view::npos;
}

}  // namespace qv
