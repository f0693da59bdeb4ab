/*
 * Shows the saved files next to a preview of the selected one and closes with a file chosen. A
 * change of selection in the inherited list reaches SelectionChanged, which reads the file's
 * stored JPEG into preview_; FitPreview then sizes the preview widget, and the event filter paints
 * it. The list's rows and files_.Entries() share one index, which GetTitle and the preview rely
 * on.
 */
#include "printdialogs/PrtOpen.h"

#include <cmath>
#include <optional>

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/shared/EnterKey.h"
#include "printmodel/ImageUtils.h"
#include "platform/text/SjisLiteral.h"

namespace qv {

TPrintDataOpenDialog::TPrintDataOpenDialog(QWidget* owner) : TPrintDataFileDialog(owner) {
    setObjectName("PrintDataOpenDialog");
    setWindowTitle(QStringLiteral("開く"));
    auto* v = new QVBoxLayout(this);
    auto* h = new QHBoxLayout;
    // BuildFileList has to run before the connection to lvFiles_ below, as the pointer is null
    // until the list exists.
    h->addWidget(BuildFileList(), 1);
    pnlPreview_ = new QFrame(this);
    pnlPreview_->setObjectName("pnlPreview");
    pnlPreview_->setFrameShape(QFrame::Panel);
    pnlPreview_->setFrameShadow(QFrame::Sunken);
    pnlPreview_->setFixedSize(260, 260);
    pbxPreview_ = new QWidget(pnlPreview_);
    pbxPreview_->setObjectName("pbxPreview");
    pbxPreview_->installEventFilter(this);
    h->addWidget(pnlPreview_, 0, Qt::AlignTop);
    v->addLayout(h, 1);
    v->addWidget(MakeFileDialogButtons(*this, &btnOK_));
    connect(btnOK_, &QPushButton::clicked, this, &TPrintDataOpenDialog::accept);
    // A double click takes the same path as OK, including the check for a selection.
    connect(lvFiles_, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
}

std::string TPrintDataOpenDialog::GetTitle() const {
    const int index = SelectedIndex();
    return index < 0 ? std::string() : files_.Entries()[std::size_t(index)].title;
}

void TPrintDataOpenDialog::accept() {
    // Without a selected row the dialog stays open, so an accepted dialog has an entry behind it.
    if (SelectedIndex() < 0) return;
    QDialog::accept();
}

void TPrintDataOpenDialog::showEvent(QShowEvent* event) {
    // The first row is a fallback: a row selected before the dialog is shown is kept.
    if (SelectedIndex() < 0 && files_.Count() > 0) {
        SelectIndex(0);
        lvFiles_->setFocus();
    }
    TPrintDataFileDialog::showEvent(event);
}

void TPrintDataOpenDialog::SelectionChanged() {
    // Cleared first, so a file whose thumbnail cannot be decoded shows an empty panel instead of
    // the previous file's picture.
    preview_ = QImage();
    const int index = SelectedIndex();
    if (index >= 0) {
        std::string jpeg;
        const PrintDataEntry entry = files_.Entries()[std::size_t(index)];
        if (ReadPrintDataThumbnail(entry.path, files_.Kind(), jpeg) == ThumbnailRead::Missing) {
            ShowInfo(text::Sjis("ファイルが見つかりません  "));
            files_.Refresh();
            FillList();
            return;
        }
        // A thumbnail too large to take is not shown, as a damaged one is not.
        try {
            if (const std::optional<Dib> thumbnail = DecodeJpeg(jpeg)) preview_ = ToQImage(*thumbnail);
        } catch (const PictureTooLargeError&) {
        }
    }
    FitPreview();
}

QRect TPrintDataOpenDialog::PreviewBox() const { return pbxPreview_->geometry(); }

void TPrintDataOpenDialog::FitPreview() {
    const QRect client = pnlPreview_->contentsRect();
    if (preview_.isNull()) {
        pbxPreview_->setGeometry(client.center().x(), client.center().y(), 0, 0);
    } else {
        // The smaller ratio makes both sides fit into 90% of the panel; small pictures are
        // enlarged too. In a 258 x 258 area a 400 x 200 picture gets min(1.161, 0.5805), so it
        // becomes 232 x 116 at offsets 13 and 71.
        const double scale = std::min(0.9 * client.height() / preview_.height(), 0.9 * client.width() / preview_.width());
        const int w = int(std::lround(preview_.width() * scale));
        const int h = int(std::lround(preview_.height() * scale));
        pbxPreview_->setGeometry(client.left() + (client.width() - w) / 2, client.top() + (client.height() - h) / 2, w, h);
    }
    pbxPreview_->update();
}

bool TPrintDataOpenDialog::eventFilter(QObject* watched, QEvent* event) {
    // The preview is a plain QWidget without a paintEvent of its own, so its paint event is
    // handled here and reported as done.
    if (watched == pbxPreview_ && event->type() == QEvent::Paint) {
        if (preview_.isNull()) return true;
        QPainter p(pbxPreview_);
        p.drawImage(pbxPreview_->rect(), preview_);
        p.setPen(Qt::gray);
        // A one pixel pen draws the right and bottom edges just outside the rectangle, so it is
        // shrunk by one to keep them visible.
        p.drawRect(pbxPreview_->rect().adjusted(0, 0, -1, -1));
        return true;
    }
    // While a caption is being edited, Enter must go on to the base class; otherwise it moves to
    // OK without closing the dialog.
    if (watched == lvFiles_ && IsEnterKey(event) && !Editing()) {
        btnOK_->setFocus();
        return true;
    }
    return TPrintDataFileDialog::eventFilter(watched, event);
}

}  // namespace qv
