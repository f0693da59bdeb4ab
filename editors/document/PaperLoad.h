// How an editor takes its paper: a shipped paper of Lyt.fmt, a custom paper of CstmL.fmt or a
// design paper of Dsn.fmt copied into the document by its PaperId, then the paper state derived
// from it (pixel sizes, font scale, printable area, the address editor's paper picture).
#pragma once

#include <filesystem>

class QWidget;

namespace qv {

class PrintDocument;

// Where the editors read their papers.
struct EditorPaperFiles {
    std::filesystem::path shipped;  // Common/Lyt.fmt of the program folder
    std::filesystem::path custom;   // CstmL.fmt of the data folder
    std::filesystem::path design;   // Common/Dsn.fmt of the program folder
    static EditorPaperFiles Default();
};

enum class PaperLoadResult {
    Loaded,
    // The paper file is missing, unreadable or not ours: the user has been told; nothing changed.
    NoFile,
    // The file has no record at PaperId: nothing told, nothing changed (the caller reports the
    // missing paper).
    NoPaper,
};

// Address and label editors: record PaperId (0 or more) of Lyt.fmt with its grid; the label
// editor's writing direction from the paper.
PaperLoadResult LoadPaperFormat(PrintDocument& doc, const EditorPaperFiles& files);
// Address and label editors: the custom paper minus PaperId that fits the editor; false (nothing
// changed, nothing told) when there is none. The label editor takes the stored writing direction.
bool LoadCustomPaper(PrintDocument& doc, const EditorPaperFiles& files);
// Design editor: record PaperId of Dsn.fmt. The design editor has no paper dialog to fall back
// on, so a missing record is reported as a missing paper file too.
PaperLoadResult LoadDesignPaper(PrintDocument& doc, const EditorPaperFiles& files);

// The paper state of the paper in the document: font scale, pixel sizes, the printable area (the
// document's hook, or the whole paper) and, in the address editor, the paper picture.
void DerivePaperState(PrintDocument& doc);

// NoBarcode and BarcodeSize of the paper in the document, as its paper dialog fits them (a label
// by the dialog's rule for shipped and custom labels), so that a file read back agrees with New.
void FitPaperBarcode(PrintDocument& doc);

// "用紙情報ファイルが見つかりません  " with the error icon.
void ShowPaperFileMissing(QWidget* owner);

}  // namespace qv
