// The window that shows the manual (QtPdf): the outline beside the pages, the pages with the page
// number and count, previous and next page, zoom to the width or to the whole page, the document's
// links to its pages followed by a click, and a text search through the pages that shows and marks
// each match.
//
// The window opens one file alone, the program folder's manual (SetManual): a file named is that
// file by its device and inode, by its name and by the descriptor opened, or it is refused before
// anything of it is read. The file is read only through the descriptor that was checked to be a
// regular file, up to the size it was checked at, and by the document only once its page tree is
// found a manual's. The window's thread asks the PDF library for nothing that waits on a page being
// drawn (the page sizes are read as the file loads). The page comes first: the links and the outline are read on a thread of
// their own, below the page's drawing, so that neither the help request nor anything else the
// viewer answers waits for them.
//
// One window serves every help request of the viewer program (ManualChannel.h); it opens centred
// over the window that asked, at a size that fits the free area of its screen.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QMargins>
#include <QGuiApplication>
#include <QPdfDocument>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <sys/stat.h>

#include "app/help/PdfHelp.h"
#include "app/help/PdfLinks.h"

class QApplication;
class QIODevice;
class QLabel;
class QPainter;
class QStandardItemModel;
class QTreeView;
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

// Where a viewer of client size wanted goes (its client area): centred over opener (a frame; empty:
// centred in available), with its frame (frame, what the window manager adds round the client
// area) wholly within available, the screen's area free of panels, and cut to it where larger.
QRect ManualViewerGeometry(const QSize& wanted, const QRect& opener, const QRect& available, const QMargins& frame);

// How the window, already shown behind another, comes to the front at the next help request:
// raised and activated where the window system lets a program do so (X11), or shown anew where it
// does not (a Wayland compositor lets no program raise or activate its own window without a word
// from the window in front, but puts a window newly shown in front).
enum class ComeForward { RaiseAndActivate, ShowAnew };
ComeForward HowToComeForward(QStringView platformName);

class TManualViewer : public QWidget {
    Q_OBJECT
public:
    explicit TManualViewer(QWidget* parent = nullptr,
                           ComeForward forward = HowToComeForward(QGuiApplication::platformName()));
    ~TManualViewer() override;

    // The largest file the window reads, far above the manual's size: the PDF library reads a
    // damaged file whole on the window's thread, a gigabyte in about a minute.
    static constexpr qint64 kMostBytes = qint64(64) << 20;

    // What came of LoadFile: the document's error (None: loaded), or a file that is not the
    // manual, or larger than kMostBytes, or one whose page tree is not a manual's
    // (pdf::JudgePageTree), which the document never reads (its error then Unknown).
    struct LoadResult {
        QPdfDocument::Error error = QPdfDocument::Error::None;
        bool tooLarge = false;
        pdf::PageTreeFault pageTree = pdf::PageTreeFault::None;
        bool notTheManual = false;
        bool Loaded() const { return error == QPdfDocument::Error::None; }
        bool operator==(QPdfDocument::Error e) const { return error == e; }
    };
    // The one file the window opens: the program folder's manual (manualviewer::ProgramManual)
    // unless another is named here. A file is that one when it is the same file (its device and
    // inode), whatever its name; a copy is not.
    void SetManual(std::filesystem::path manual) { manual_ = std::move(manual); }
    // Opens the file (UTF-8 path) when it is the manual; any other is refused without being opened
    // (a named pipe or a device neither), and what the window shows stays. The window title becomes the document's title. The links and
    // the outline follow, read beside the first page drawn. The page tree is read first, and a
    // file that cannot be a manual is refused before the document reads it: the PDF library reads
    // on the window's thread, and a deep tree or a vast one would hold every later request.
    LoadResult LoadFile(const std::string& file);
    const std::string& File() const { return file_; }
    // The file is loaded, and its name names it as it was loaded (not another file since, nor the
    // same one written anew).
    bool Holds(const std::string& file) const;
    // Closes the document (the window keeps no file open).
    void CloseFile();
    bool Ready() const;

    // Shows the window at page (a help request), in front of the others (ComeForward); a window
    // not shown before goes over opener, the frame of the window that asked (empty: the middle of
    // the screen). A page's place depends on
    // the width the pages are laid out at, which a new window learns only once it is shown and
    // sized: every new size goes back to the page that was shown.
    void ShowPage(int page, const QRect& opener = {});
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
    // Where the match shown lies in the view's viewport (marked there); empty when none is shown.
    QRectF MarkedArea() const;

    // Where an area of a page (in points from the page's top left) lies in the view's viewport,
    // as the view lays the pages out; empty when the page is not laid out.
    QRectF ViewArea(int page, const QRectF& points) const;
    // Follows the document's link at pos (the view's viewport) to its page; false when there is
    // none.
    bool FollowLinkAt(const QPoint& pos);
    // The links to pages that each page holds, as the document gives them; empty until they are
    // read.
    const std::vector<std::vector<pdf::PageLink>>& Links() const { return links_; }

    QPdfDocument* document;
    QTreeView* tvOutline;  // the document's outline; hidden when it has none
    QPdfView* pdfView = nullptr;
    QToolButton* tbtnPrior;
    QToolButton* tbtnNext;
    QSpinBox* spnPage;  // a NumberSpinBox
    QLabel* lblPageCount;
    QToolButton* tbtnFitWidth;
    QToolButton* tbtnFitPage;
    QLineEdit* edtFind;
    QToolButton* tbtnFindPrior;
    QToolButton* tbtnFindNext;
    QLabel* lblFind;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The view scrolls only when the navigator's page changes: Jump makes every jump one.
    void Jump(int page, QPointF location = {});
    void JumpToPending();
    void PageShown(int page);
    void UpdateZoomButtons();
    // The page's place in the view's viewport, as the view lays the pages out (QPdfView lays them
    // one under the other at its margins and spacing, each centred, scaled by its zoom).
    QRect PageRect(int page) const;
    // A page's size in points as the document gave it at its load (empty for no such page).
    QSizeF PagePoints(int page) const;
    // The page and the point on it (in points) under pos of the viewport; page -1 when none.
    std::pair<int, QPointF> PagePointAt(const QPoint& pos) const;
    const pdf::PageLink* LinkAt(const QPoint& pos) const;
    void PaintMark(QPainter& painter) const;
    void ClearMark();
    // The links and the outline, read on a thread of their own; GuideArrived takes them in for the
    // load they were read for.
    void ReadGuide();
    void GuideArrived(unsigned load, pdf::PdfGuide guide);
    // Stops the reading and forgets the document's guide (the reader's descriptor too).
    void StopGuide();
    // Closes the document and lets its file go.
    void DropDocument();
    // To the page's width (else the whole page), on the page shown.
    void Zoom(bool toWidth);
    // Size and place on the screen of opener_ (frame margins as the window manager gives them once
    // the window is mapped, else an allowance for them).
    void Place();

    QPdfSearchModel* search_;
    QStandardItemModel* outline_;
    std::filesystem::path manual_;
    struct stat loaded_ {};  // the file loaded, as it was then
    QIODevice* source_ = nullptr;  // the checked file, which the document reads
    std::shared_ptr<pdf::PdfFile> guideSource_;  // the same file, for the guide's reader
    std::thread guideReader_;
    unsigned loads_ = 0;          // which load a guide read belongs to
    std::vector<std::vector<pdf::PageLink>> links_;
    std::vector<QSizeF> pageSizes_;
    QList<QRectF> mark_;  // the match shown, in points on its page
    int markPage_ = -1;
    std::string file_;
    ManualMatch match_;
    QString matchText_;
    bool placed_ = false;
    bool framed_ = false;  // placed again with the frame the window manager gave it
    QRect opener_;
    ComeForward forward_;
    int pendingPage_ = -1;  // the help request's page, until the user moves
    int resizedFrom_ = -1;  // the page shown before a new size, until it is shown again
};

// What the viewer program sets up before it makes a window: Qt's own texts in Japanese, the
// program's icon, and windows that a screen reader knows as windows (a frame), not as a pane.
void PrepareManualViewerProgram(QApplication& app);

// The viewer window as the viewer program serves the program's requests: one window for all of
// them, the file loaded when it is another or was closed.
class ManualWindowViewer final : public IPdfViewer {
public:
    // manual: the one file shown (TManualViewer::SetManual).
    explicit ManualWindowViewer(std::filesystem::path manual) : manual_(std::move(manual)) {}
    ~ManualWindowViewer() override;
    int Locate() override { return 0; }
    int Open(const std::string& file, int page, int* detail) override { return Show(file, page, {}, detail); }
    // As Open, a new window placed over opener.
    int Show(const std::string& file, int page, const QRect& opener, int* detail);
    void Close(const std::string& file) override;
    TManualViewer* Window() const { return window_.data(); }

private:
    std::filesystem::path manual_;
    QPointer<TManualViewer> window_;
};

}  // namespace qv
