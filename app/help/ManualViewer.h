// The window that shows the manual (QtPdf): the pages with the page number and count, previous and
// next page, zoom to the width or to the whole page, and a text search through the pages.
//
// One window serves every help request of a run (PdfHelp.h); it opens centred over the window that
// asked, at a size that fits its screen.
#pragma once

#include <functional>
#include <string>

#include <QPdfDocument>
#include <QPointF>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPdfSearchModel;
class QPdfView;
class QSpinBox;
class QToolButton;

namespace qv {

// Where a search found the text: a page (0-based) and the match's number on that page; a page of -1
// when the text is nowhere.
struct ManualMatch {
    int page = -1;
    int index = 0;
    bool operator==(const ManualMatch&) const = default;
};

// The match after (or, backwards, before) from, going round the document's end. A from of page -1
// starts before the first page (after the last one, backwards); the match from itself comes again
// when it is the only one. matchesOn(page) gives the number of matches on a page.
ManualMatch NextManualMatch(int pageCount, ManualMatch from, bool backwards,
                            const std::function<int(int page)>& matchesOn);

class TManualViewer : public QWidget {
    Q_OBJECT
public:
    explicit TManualViewer(QWidget* parent = nullptr);
    ~TManualViewer() override;

    // Opens the file (UTF-8 path); the document's error when it could not. The window title
    // becomes the document's title.
    QPdfDocument::Error LoadFile(const std::string& file);
    const std::string& File() const { return file_; }
    // Closes the document (the window keeps no file open).
    void CloseFile();
    bool Ready() const;

    // Shows the window at page (a help request). A page's place depends on the width the pages
    // are laid out at, which a new window learns only once it is shown and sized (and again when
    // the desktop gives it another size): until the user moves, every new size goes back to page.
    void ShowPage(int page);
    // Pages are counted from 0; a page beyond the document goes to its first or last page.
    void SetPage(int page);
    int Page() const;
    int PageCount() const;
    void PriorPage();
    void NextPage();

    void ZoomToWidth();
    void ZoomToPage();

    // Finds the text after (or before) the last match, or from the page shown; false when the
    // document does not hold it, which the window says under the pages.
    bool Find(const QString& text, bool backwards = false);
    ManualMatch LastMatch() const { return match_; }

    QPdfDocument* document;
    QPdfView* pdfView;
    QToolButton* tbtnPrior;
    QToolButton* tbtnNext;
    QSpinBox* spnPage;
    QLabel* lblPageCount;
    QToolButton* tbtnFitWidth;
    QToolButton* tbtnFitPage;
    QLineEdit* edtFind;
    QToolButton* tbtnFindPrior;
    QToolButton* tbtnFindNext;
    QLabel* lblFind;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The view scrolls only when the navigator's page changes: Jump makes every jump one.
    void Jump(int page, QPointF location = {});
    void JumpToPending();
    void PageShown(int page);
    void UpdateZoomButtons();
    // To the page's width (else the whole page), on the page shown.
    void Zoom(bool toWidth);

    QPdfSearchModel* search_;
    std::string file_;
    ManualMatch match_;
    QString matchText_;
    bool placed_ = false;
    int pendingPage_ = -1;  // the help request's page, until the user moves
};

}  // namespace qv
