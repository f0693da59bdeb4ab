// What the controls of the entry editor hold, as plain values: the editor's rules, the checks before
// a save and the text import share it, the last two without the editor itself.
//
// Texts in the controls are QString (the name fields hold wide text that CP932 may lack).
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Colours are stored with red in the low byte: a green.
inline constexpr std::int32_t kDefaultSymbolColor = 0x7FDF3F;

// A control whose value is kept enciphered (the My Numbers, the protected memos) or hidden (the
// protected note). While the protected fields are closed, or when the stored text does not
// decipher, the widget holds no readable text: Text is a mask of the plain length (or empty) and
// Kept, the stored field text, stands for the value, so that a save writes it back unchanged.
struct TProtectedText {
    QString Text;        // what the widget shows
    std::string Kept;    // the stored field text, taken when the entry was shown
    bool Locked = false;  // Kept stands for the value
    bool Unreadable = false;  // the stored text did not decipher: shown empty and read-only
};

// What the controls of the editor hold.
struct TEntryControls {
    int Group = 0;  // cbxGroup index = group number
    QString CustomCode, Tel;
    bool MainNumber = false;  // chkMainNumber
    QString Fax, PubDate, Portable1, Portable2, Pos, Tdfkn, Adrs1, Adrs2, Adrs3, AdrsKana, JisCode, KajoCode;
    std::int32_t PosLatitude = 0, PosLongitude = 0;
    bool Priv = true;  // sbtnPriv down, else sbtnCorp down
    TProtectedText MyNumber;
    QString CorpKanji, CorpKana, Dptmnt, Post, EmployeeNo, NameKanji, NameKana, Honor;
    bool IgnoreName = false;
    QString URL, EMail1, EMail2;
    std::array<QString, 5> Joint, JointHonor;
    std::array<TProtectedText, 5> JointMyNumber;
    int JointOwnerNo = 0;
    bool JointPrintM = true;
    std::array<bool, 5> JointPrints{};
    bool PrintTarget = false, PrintException = false;
    int SenderItem = 0;  // index in cbxSender; item 0 is "標準"
    std::int32_t SenderNo = 0;
    std::array<QString, 8> Keyword;
    QString Note;
    std::array<TProtectedText, 10> ProtectMemo;
    TProtectedText ProtectNote;
    std::vector<QString> ExtLinks;
    int SymbolMarkIndex = 0;  // 0 "指定しない", 1-6 the marks
    std::int32_t SymbolColor = kDefaultSymbolColor;
    QString AddDateTime, UpdDateTime;
};

}  // namespace qv
