#include "dataexchange/textmodel/ImportRun.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <memory>
#include <ios>
#include <set>
#include <unordered_set>

#include "app/shared/AppSubText.h"
#include "platform/text/Cp932.h"
#include "platform/FileOpen.h"
#include "entry/saving/EntrySaving.h"
#include "app/bookdata/HisInfo.h"
#include "dataexchange/textmodel/ImportSource.h"
#include "platform/text/SjisLiteral.h"
#include "platform/table/Table.h"
#include "platform/text/TrimBlanks.h"

namespace qv {

namespace fs = std::filesystem;
using text::Sjis;

// ---- the lines ----

namespace {

// What the reader takes at once before it has seen whether the file's lines are of a sane length,
// and how much it reads at a time while looking.
constexpr std::size_t kFirstCapacity = std::size_t{64} << 20;
constexpr std::size_t kReadPiece = std::size_t{4} << 20;

}  // namespace

ImportLineReader::ImportLineReader(const fs::path& file) {
    int fd = -1;
    if (OpenRegularForReading(file, fd) != ReadOpen::Opened) throw std::ios_base::failure(file.string());
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    // One byte more than the file holds, so that the end shows without growing the buffer; a large
    // file is taken in as its lines prove short enough.
    std::size_t capacity = ok ? std::min(static_cast<std::size_t>(st.st_size) + 1, kFirstCapacity) : 0;
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t got = 0;
    std::size_t lineStart = 0, lineNo = 1;  // of the line (between LFs) being read
    while (ok) {
        if (got == capacity) {  // a large file, or the file grew meanwhile
            auto bigger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(bigger.get(), buffer_.get(), got);
            buffer_ = std::move(bigger);
            capacity *= 2;
        }
        const ssize_t n = ::read(fd, buffer_.get() + got, std::min(capacity - got, kReadPiece));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (const char* p = buffer_.get() + got; (p = static_cast<const char*>(std::memchr(
                                                       p, '\n', buffer_.get() + got + n - p))) != nullptr;) {
            lineStart = static_cast<std::size_t>(++p - buffer_.get());
            ++lineNo;
        }
        got += static_cast<std::size_t>(n);
        // The CR of a CR LF may wait at the end.
        if (got - lineStart > kMaxImportLineBytes + 1) {
            ::close(fd);
            throw ImportLineTooLong(lineNo);
        }
    }
    ::close(fd);
    if (!ok) throw std::ios_base::failure(file.string());
    data_ = std::string_view(buffer_.get(), got);
    if (data_.find("\r\n") == std::string_view::npos) eol_ = "\n";
    for (std::size_t p = 0; p < data_.size();) {
        const std::size_t e = LineEnd(p);
        // A quoted field may join lines that were each short enough.
        if (e - p > kMaxImportLineBytes) throw ImportLineTooLong(lines_.size() + 1);
        lines_.emplace_back(p, e);
        p = e + eol_.size();
    }
}

std::size_t ImportLineReader::LineEnd(std::size_t from) const {
    // One pass over the bytes, as SplitImportLine walks the characters: a lead byte takes the
    // byte after it along (a line end excepted), so a quote or comma there is no separator.
    const char* const begin = data_.data();
    const char* const end = begin + data_.size();
    const bool crlf = eol_.size() == 2;
    auto eolAt = [&](const char* p) { return crlf ? *p == '\r' && p + 1 < end && p[1] == '\n' : *p == '\n'; };
    auto next = [&](const char* p) {
        return cp932::IsLeadByte(*p) && p + 1 < end && p[1] != '\r' && p[1] != '\n' ? p + 2 : p + 1;
    };
    auto plainEnd = [&](const char* p) {
        const std::size_t e = data_.find(eol_, static_cast<std::size_t>(p - begin));
        return e == std::string_view::npos ? data_.size() : e;
    };
    bool fieldStart = true;
    for (const char* p = begin + from; p < end;) {
        const char c = *p;
        if (c == '\r' || c == '\n') {
            if (eolAt(p)) return static_cast<std::size_t>(p - begin);
        } else if (fieldStart && c == '"') {
            // A quoted field runs to its closing quote, "" standing for one.
            bool spansLines = false;
            const char* q = p + 1;
            for (;;) {
                if (q >= end) return plainEnd(p);  // never closes
                if (*q == '"') {
                    if (q + 1 < end && q[1] == '"') {
                        q += 2;
                        continue;
                    }
                    ++q;
                    break;
                }
                if ((*q == '\r' || *q == '\n') && eolAt(q)) spansLines = true;
                q = next(q);
            }
            // A line end inside the quotes belongs to the field only when the quotes close the
            // field where a field ends; otherwise the quote was a stray one.
            if (spansLines && q < end && *q != ',' && !eolAt(q)) return plainEnd(p);
            p = q;
            fieldStart = false;
            continue;
        }
        fieldStart = c == ',';
        p = next(p);
    }
    return data_.size();
}

bool ImportLineReader::Next(std::string& line) {
    if (next_ >= lines_.size()) return false;
    const auto [begin, end] = lines_[next_++];
    line.assign(data_.substr(begin, end - begin));
    return true;
}

bool SplitImportLine(std::string_view line, std::vector<std::string>& fields) {
    std::size_t count = 0;
    auto field = [&]() -> std::string& {
        if (count == fields.size()) fields.emplace_back();
        std::string& f = fields[count++];
        f.clear();
        return f;
    };
    const char* p = line.data();
    const char* const end = p + line.size();
    // The characters up to the next comma (or, inside quotes, quote); a lead byte takes the byte
    // after it along, whatever it is.
    auto run = [&](char stop) {
        const char* q = p;
        while (q < end && *q != stop) q += cp932::IsLeadByte(*q) && q + 1 < end ? 2 : 1;
        return q;
    };
    std::string* f = &field();
    bool fieldStart = true;
    while (p < end) {
        if (fieldStart && *p == '"') {
            // A quoted field: to the closing quote, "" standing for one.
            ++p;
            for (;;) {
                const char* q = run('"');
                f->append(p, std::min(q, end));
                if (q >= end) {
                    fields.resize(count);
                    return false;
                }
                p = q + 1;
                if (p < end && *p == '"') {
                    f->push_back('"');
                    ++p;
                    continue;
                }
                break;
            }
            fieldStart = false;
            continue;
        }
        if (*p == ',') {
            f = &field();
            fieldStart = true;
            ++p;
            continue;
        }
        const char* q = run(',');
        // A quote inside an unquoted field is kept as it stands; only the field's first
        // character may open quotes.
        f->append(p, std::min(q, end));
        p = std::min(q, end);
        fieldStart = false;
    }
    fields.resize(count);
    return true;
}

std::optional<std::vector<std::string>> SplitImportLine(std::string_view line) {
    std::vector<std::string> fields;
    if (!SplitImportLine(line, fields)) return std::nullopt;
    return fields;
}

std::string ImportResultReason(int code) {
    switch (code) {
    case kImportFieldCount: return Sjis("１件目と項目数が不一致");
    case kImportBadCode:
    case kImportBadCodeRecNo: return Sjis("顧客コードに使用不可な文字が含まれていた");
    case kImportCodeUsed:
    case kImportCodeUsedRecNo: return Sjis("同じ顧客コードのデータが登録済み");
    case kImportAddFailed: return Sjis("アドレス帳登録失敗");
    case kImportSame: return Sjis("内容が同じなので更新の必要が無い");
    case kImportNoMatch: return Sjis("突き合わす項目と一致するデータが無い");
    case kImportUpdateFailed: return Sjis("アドレス帳更新失敗");
    case kImportNotCp932: return Sjis("Shift-JISとして読めない文字が含まれていた");
    case kImportNulByte: return Sjis("NUL文字が含まれていた");
    default: return Sjis("その他のエラー");
    }
}

namespace {

// The width of the CustomCode field; a code is ASCII, so a plain cut.
constexpr std::size_t kCustomCodeWidth = 20;

// Only blanks, digits, letters, "-" and "/" make a customer code.
bool CustomCodeChars(std::string_view code) {
    for (char ch : code) {
        const unsigned char c = static_cast<unsigned char>(ch);
        const bool ok = c == ' ' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        c == '-' || c == '/';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

int CheckCustomCode(table::Table& adrs, std::string_view value, std::optional<std::int32_t> recNo) {
    const std::string code(TrimBlanks(value));
    if (code.empty()) return 0;
    if (!CustomCodeChars(code)) return -1;
    adrs.SetIndexName("CustomCode");
    if (!adrs.FindKey({code})) return 0;
    if (recNo && adrs.GetInteger("RecNo") == *recNo) return 0;
    return -2;
}

namespace {

// A failure that ends the whole run.
struct RunAbort {};

class Runner {
public:
    Runner(table::Table& adrs, const TImportJob& job) : t_(adrs), job_(job), a_(*job.assign) {}

    TImportOutcome Run(ImportLineReader& reader);

private:
    int Line(std::string& line);
    int CheckNewCode();
    int AddEntry();
    int UpdateEntry();
    std::optional<std::int32_t> FindTarget();
    void AddToHistory();
    void Learn(THistoryData* list, const std::string& value);
    void WriteErrorLine(int code, const std::string& line);
    // The table back in browse state after a refused line; the run ends when the engine gave the
    // transaction up.
    void Abandon();
    // A line's work: a failure of the table's own checks (a field's value) or of anything else but
    // the table refuses the line with kImportOther; any other failure of the table ends the run.
    int Guarded(const std::function<int()>& work);
    // An entry's writes: false, with the row abandoned, when the table's own checks refuse it.
    bool Stored(const std::function<void()>& write);

    table::Table& t_;
    const TImportJob& job_;
    const ImportAssignment& a_;
    TImportValues values_;
    std::vector<std::string> lineFields_;  // the current line's, reused from line to line
    std::string matchValue_;
    int readCount_ = 0;
    int recordCount_ = 0;
    int lineCuts_ = 0;  // the current line's values cut to their field's width
    TDroppedValues lineDrops_;  // the current line's values not stored
    bool errorFileWritten_ = false;
    std::set<THistoryData*> changed_;
    // The fields an added entry writes, by number.
    struct Fields {
        explicit Fields(const table::Table& t)
            : record(t), note(t.FieldNo("Note")), extLink(t.FieldNo("ExtLink")), added(t.FieldNo("AddDateTime")),
              updated(t.FieldNo("UpdDateTime")) {
            jointPrint[0] = t.FieldNo("JointPrint");
            for (int n = 1; n <= 5; ++n) jointPrint[std::size_t(n)] = t.FieldNo(NumberedField("JointPrint", n));
        }
        TAdrsFieldWriter record;
        int note, extLink, added, updated;
        std::array<int, 6> jointPrint{};  // the owner's flag: JointPrint, JointPrint1-JointPrint5
    };
    std::optional<Fields> fields_;
    TAdrsRecord record_;
    // Adding to a book that was empty: its indexes are built after the last line, and the codes
    // of the entries added are kept here instead of being looked up in the table.
    bool fill_ = false;
    std::unordered_set<std::string> codes_;
};

void Runner::Abandon() {
    try {
        if (t_.GetState() != table::Table::State::Browse) t_.Cancel();
    } catch (const std::exception&) {
        throw RunAbort{};
    }
    if (!t_.TransactionHeld()) throw RunAbort{};
}

TImportOutcome Runner::Run(ImportLineReader& reader) {
    TImportOutcome out;
    try {
        recordCount_ = t_.RecordCount();
        fields_.emplace(t_);
        t_.StartTransaction();
        fill_ = recordCount_ == 0 && !job_.ctx.options.updateMode;
        if (fill_) t_.DeferIndexes();
        std::string line;
        while (reader.Next(line)) {
            ++readCount_;
            lineCuts_ = 0;
            lineDrops_.clear();
            const int code = Line(line);
            if (code == kImportDone) {
                ++out.doneCount;
                out.cutValues += lineCuts_;
                for (const auto& [why, n] : lineDrops_) out.droppedValues[why] += n;
            } else if (code == kImportLimit) {
                break;
            } else {
                WriteErrorLine(code, line);
                ++out.refused[code];
            }
            if (job_.onLine) job_.onLine(readCount_);
        }
        t_.Commit();
    } catch (...) {
        try {
            if (t_.GetState() != table::Table::State::Browse) t_.Cancel();
        } catch (...) {
        }
        try {
            if (t_.InTransaction()) t_.Rollback();
        } catch (...) {
        }
        // The lists learnt nothing from a run that is not stored.
        for (THistoryData* list : changed_) {
            try {
                list->LoadFromFile();
            } catch (...) {
            }
        }
        out.status = TImportOutcome::Failed;
        out.readCount = readCount_;
        out.doneCount = 0;
        out.refused.clear();
        out.cutValues = 0;
        out.droppedValues.clear();
        return out;
    }
    out.readCount = readCount_;
    for (THistoryData* list : changed_) {
        bool saved = false;
        try {
            saved = list->SaveToFile();
        } catch (...) {
        }
        if (!saved) out.unsavedHistories.push_back(list->FileName());
    }
    return out;
}

int Runner::Line(std::string& line) {
    // Bytes that are not Shift-JIS (a line of another encoding among Shift-JIS ones, a run of NULs)
    // would come in as a garbled or empty entry.
    if (line.find('\0') != std::string::npos) return kImportNulByte;
    if (!cp932::IsValid(line)) return kImportNotCp932;
    const std::size_t columns = a_.Columns().size();
    std::vector<std::string>& fields = lineFields_;
    if (!SplitImportLine(line, fields) || fields.size() > columns) return kImportFieldCount;
    if (fields.size() < columns) {
        line.append(columns - fields.size(), ',');
        fields.resize(columns);
    }
    const std::size_t match = static_cast<std::size_t>(job_.matchColumn);
    matchValue_ = match < fields.size() ? fields[match] : std::string();
    for (int item = 1; item <= kImportItemCount; ++item) {
        std::string& v = values_[std::size_t(item)];
        v.clear();
        for (const ImportPart& p : a_.Parts(item)) {
            if (p.Empty()) break;
            if (p.kind == ImportPartKind::Fixed) v += p.text;
            else if (p.column >= 0 && std::size_t(p.column) < fields.size()) v += fields[std::size_t(p.column)];
        }
    }
    return job_.ctx.options.updateMode ? UpdateEntry() : AddEntry();
}

int Runner::Guarded(const std::function<int()>& work) {
    try {
        return work();
    } catch (const RunAbort&) {
        throw;
    } catch (const table::TableError& e) {
        if (!table::IsFieldCheck(e)) throw RunAbort{};
    } catch (const std::exception&) {
    }
    Abandon();
    return kImportOther;
}

bool Runner::Stored(const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const table::TableError& e) {
        if (!table::IsFieldCheck(e)) throw RunAbort{};
        Abandon();
        return false;
    }
}

int Runner::AddEntry() {
    if (recordCount_ >= job_.maxRecords) {
        if (job_.onLimit) job_.onLimit();
        return kImportLimit;
    }
    return Guarded([&] {
        switch (CheckNewCode()) {
        case -1: return kImportBadCode;
        case -2: return kImportCodeUsed;
        default: break;
        }
        TAdrsRecord& r = record_;
        BuildEntry(values_, job_.ctx, r, &lineCuts_, &lineDrops_);
        t_.Append();
        const bool stored = Stored([&] {
            const Fields& f = *fields_;
            f.record.Put(t_, r);
            t_.SetString(f.note, ImportMemoText(values_[63]));
            t_.SetString(f.extLink, ImportMemoText(values_[75]));
            t_.SetDateTime(f.added, r.AddDateTime);
            t_.SetDateTime(f.updated, r.UpdDateTime);
            t_.SetBoolean(f.jointPrint[r.JointOwner >= 0 && r.JointOwner <= 5 ? r.JointOwner : 0], true);
            t_.Post();
        });
        if (!stored) return kImportAddFailed;
        ++recordCount_;
        if (fill_ && !r.CustomCode.empty()) codes_.insert(r.CustomCode.str());
        AddToHistory();
        return kImportDone;
    });
}

// CheckCustomCode for a new entry. In a fill the table holds only this run's entries, whose codes
// are kept: the code as the index would be asked for it, trimmed and cut to the field's width.
int Runner::CheckNewCode() {
    if (!fill_) return CheckCustomCode(t_, values_[2], std::nullopt);
    const std::string_view code = TrimBlanks(values_[2]);
    if (code.empty()) return 0;
    if (!CustomCodeChars(code)) return -1;
    return codes_.contains(std::string(code.substr(0, kCustomCodeWidth))) ? -2 : 0;
}

std::optional<std::int32_t> Runner::FindTarget() {
    if (job_.ctx.options.matchByCustomCode) {
        // Stored codes are trimmed: the file's code is matched the same way.
        const std::string code(TrimBlanks(matchValue_));
        if (code.empty()) return std::nullopt;
        t_.SetIndexName("CustomCode");
        if (!t_.FindKey({code})) return std::nullopt;
        return t_.GetInteger("RecNo");
    }
    std::int32_t n = 0;
    const auto [end, ec] = std::from_chars(matchValue_.data(), matchValue_.data() + matchValue_.size(), n);
    if (matchValue_.empty() || ec != std::errc() || end != matchValue_.data() + matchValue_.size()) return std::nullopt;
    t_.SetIndexName("");
    if (!t_.FindKey({n})) return std::nullopt;
    return n;
}

int Runner::UpdateEntry() {
    return Guarded([&] {
        const std::optional<std::int32_t> recNo = FindTarget();
        if (!recNo) return kImportNoMatch;
        if (!job_.ctx.options.matchByCustomCode) {
            switch (CheckCustomCode(t_, values_[2], recNo)) {
            case -1: return kImportBadCodeRecNo;
            case -2: return kImportCodeUsedRecNo;
            default: break;
            }
        }
        t_.SetIndexName("");
        if (!t_.FindKey({*recNo})) return kImportOther;
        t_.Edit();
        if (!ApplyToEntry(values_, a_, job_.ctx, t_, &lineCuts_, &lineDrops_)) {
            t_.Cancel();
            return kImportSame;
        }
        if (!Stored([&] { t_.Post(); })) return kImportUpdateFailed;
        AddToHistory();
        return kImportDone;
    });
}

void Runner::Learn(THistoryData* list, const std::string& value) {
    if (!list || TrimBlanks(value).empty()) return;
    // The list keeps its items cut to its size: a longer value is found by its kept form.
    const std::string kept = cp932::CutBytes(value, static_cast<std::size_t>(list->ItemSize()));
    const int at = list->IndexOf(kept);
    if (at == 0) return;
    if (at > 0) list->Delete(at);
    list->Insert(0, kept, job_.ctx.now);
    changed_.insert(list);
}

void Runner::AddToHistory() {
    const TImportHistories& h = job_.histories;
    Learn(h.Dptmnt, values_[21]);
    Learn(h.Post, values_[22]);
    for (int item : {26, 36, 37, 38, 39, 40}) Learn(h.Honor, values_[std::size_t(item)]);
    for (std::size_t k = 0; k < 3; ++k) Learn(h.Keyword[k], values_[60 + k]);
}

void Runner::WriteErrorLine(int code, const std::string& line) {
    const std::string text = std::to_string(readCount_) + "," + ImportResultReason(code) + "," + line + "\r\n";
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (errorFileWritten_ ? O_APPEND : O_TRUNC);
    const int fd = ::open(job_.errorFile.c_str(), flags, 0600);
    if (fd < 0) throw RunAbort{};
    ::fchmod(fd, 0600);
    bool ok = true;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) ok = false;
        else done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) ok = false;
    if (!ok) throw RunAbort{};
    errorFileWritten_ = true;
}

}  // namespace

TImportOutcome RunImport(ImportLineReader& reader, table::Table& adrs, const TImportJob& job) {
    Runner runner(adrs, job);
    return runner.Run(reader);
}

}  // namespace qv
