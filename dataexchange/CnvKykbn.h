// "局番変換": rewrites the telephone numbers of the open book and of the sender table that were
// stored before the number changes (the old mobile and PHS prefixes, Osaka's 9-digit numbers, the
// old area code 0720).
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/DateTime.h"
#include "dataexchange/OptDat.h"

class QProgressBar;
class QPushButton;

namespace qv {

class TDMQuvarn215;

namespace table {
class Table;
}

// One stored number, trimmed and rewritten. The rules look at characters, so a hyphen counts.
std::string ConvertKykbnNumber(std::string_view stored, TDateTime today);

// Converts the fields of every row of the open table t in one transaction of its own. A row whose
// number changed gets UpdDateTime = now when stamp. A row the table's field checks refuse keeps its
// values and is not counted; any other failure rolls the whole table back and throws. step is
// called once per row. Answers the changed rows.
int ConvertKykbnTable(table::Table& t, const std::vector<const char*>& fields, bool stamp, TDateTime now,
                      const std::function<void()>& step);

struct TKykbnCounts {
    int total = 0;    // rows looked at, both tables
    int changed = 0;  // rows rewritten, both tables
};
// The run's work on the data module's tables: the open book, then the sender table (skipped, with
// the data module's message, when it cannot be opened). Throws when a table had to be rolled back.
TKykbnCounts ConvertKykbnTables(TDMQuvarn215& dm, TDateTime now, const std::function<void(int total)>& start,
                                const std::function<void()>& step);

class TConvertKykbn : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 142;

    TConvertKykbn(TDMQuvarn215* dm, TCloseAllForms closeAll, QWidget* parent = nullptr);
    // "変換".
    void btnConvertClick();

    QProgressBar* pgbProgress = nullptr;
    QPushButton* btnConvert = nullptr;
    QPushButton* btnClose = nullptr;

private:
    TDMQuvarn215* dm_;
    TCloseAllForms closeAll_;
};

QWidget* MakeConvertKykbn(QWidget* owner);

}  // namespace qv
