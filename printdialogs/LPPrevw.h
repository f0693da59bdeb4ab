// The list printing preview: one page of the list as the printer would print it, drawn at the
// printer's resolution into a display list and shown at a zoom, with page moves and hand-drag
// scrolling. It reads everything from the list printing window through IListPreviewSource and is
// re-rendered by it whenever a setting changes.
#pragma once

#include <memory>

#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

#include "platform/draw/DisplayList.h"
#include "printdialogs/ListPrtRender.h"

class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QToolButton;

namespace qv {

class TPrinterInfo;

// What the preview reads from the list printing window.
class IListPreviewSource {
public:
    virtual ~IListPreviewSource() = default;
    virtual const TLayoutInfo& PreviewLayout() const = 0;
    virtual const TListPrintColumns& PreviewColumns() const = 0;
    virtual const TItemFormats& PreviewFormats() const = 0;
    virtual IListPrintRows& PreviewRows() = 0;
    virtual int PreviewBeginPos() const = 0;
    virtual int PreviewEndPos() const = 0;
    virtual const TPrinterInfo& PreviewPrinter() const = 0;
    virtual int PreviewRecordCount() const = 0;
    virtual int PreviewRecordsPerPage() const = 0;
    // Protected cells show as "*".
    virtual bool PreviewMasksProtected() const = 0;
    // The preview is shown (true) or closes (false): the window's preview button follows.
    virtual void PreviewShown(bool shown) = 0;
};

// ---- the page arithmetic ----
// Pages of recordCount records; 0 when not a record fits a page.
int PreviewPageCount(int recordCount, int recordsPerPage);
// The row position page (from 1) starts at: the rows that count (the selected ones, or every
// row of the range) numbered from the range's start, (page - 1) x recordsPerPage of them passed over.
int PreviewPageStart(const TLayoutInfo& layout, const IListPrintRows& rows, const TListPrintRange& range,
                     int recordsPerPage, int page);

// Zoom indexes: 0 the whole sheet, 1-7 200 % down to 50 %.
inline constexpr int kPreviewZoomCount = 8;
QString PreviewZoomCaption(int index);  // "用紙全体", "200%" ...
// The scale of a zoom for a page of screenPage pixels in a viewport of viewport pixels.
double PreviewZoomScale(int index, QSize screenPage, QSize viewport);
// The page panel's size at scale, rounded half away from zero.
QSize PreviewPanelSize(QSize screenPage, double scale);
// "  表示： 50%".
QString PreviewZoomText(double scale);

class TListPrintPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 139;

    explicit TListPrintPreview(IListPreviewSource& source, QWidget* parent = nullptr);
    ~TListPrintPreview() override;

    // Re-renders from the window's current settings, back at page 1.
    void Refresh();
    int CurrentPage() const { return currentPage_; }
    int PageCount() const { return pageCount_; }
    void GoToPage(int page);
    void ChooseZoom(int index);
    int ChosenZoom() const { return chosenZoom_; }
    // The page as drawn: the printable area's contents at the printer's resolution.
    const DisplayList& PageContents() const { return *contents_; }
    QSize PanelSize() const;
    QString StatusText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class PagePanel;
    void PreparePicture();
    void RenderPage();
    void UpdatePageControls();
    void ApplyZoom(bool force);
    void ReadSettings();
    void WriteSettings() const;

    IListPreviewSource& source_;
    std::unique_ptr<DisplayList> contents_;
    QSize screenPage_;
    QSize physical_;
    QRect printable_;
    bool resizeOn_ = false;
    int appliedZoom_ = -1;
    int chosenZoom_ = 0;
    int currentPage_ = 0;
    int pageCount_ = 0;
    QPoint dragStart_;
    bool dragging_ = false;

    QToolButton* btnFirst_ = nullptr;
    QToolButton* btnPrev_ = nullptr;
    QToolButton* btnNext_ = nullptr;
    QToolButton* btnLast_ = nullptr;
    QLabel* lblPage_ = nullptr;
    QLabel* lblCount_ = nullptr;
    QComboBox* cbZoom_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    PagePanel* panel_ = nullptr;
    QLabel* status_[3] = {};
    QMenu* zoomMenu_ = nullptr;
};

}  // namespace qv
