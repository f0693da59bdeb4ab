/*
 * Turns the drag events of one panel into a callback with files or with text. The event filter
 * takes the events before the panel sees them and passes them to the protocol methods. DragEnter
 * looks at the data and records in held_ what the drag offers; DragOver and Drop rely on that, so
 * a Drop without an accepted DragEnter is refused. The panel's own drop setting is kept at
 * construction and put back by Revoke.
 */
#include "printmodel/OleDD.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

#include "platform/QtText.h"

namespace qv {

// Links that are not local files are left out, and null data gives an empty list, which DragEnter
// reads as "no files".
std::vector<std::filesystem::path> DroppedFiles(const QMimeData* data) {
    std::vector<std::filesystem::path> files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.emplace_back(url.toLocalFile().toStdString());
    return files;
}

TFileDD::TFileDD(QWidget* panel) : panel_(panel) {
    if (!panel) return;
    // Read before drops are switched on, or Revoke would put back true whatever the panel had.
    acceptedDrops_ = panel->acceptDrops();
    panel->setAcceptDrops(true);
    panel->installEventFilter(this);
}

TFileDD::~TFileDD() { Revoke(); }

void TFileDD::Revoke() {
    // panel_ is a QPointer: it is null after an earlier Revoke and also once the widget is
    // destroyed, so the destructor may run after either.
    if (!panel_) return;
    panel_->removeEventFilter(this);
    panel_->setAcceptDrops(acceptedDrops_);
    panel_.clear();
    held_.reset();
}

Qt::DropAction TFileDD::DragEnter(const QMimeData* data) {
    // Forgets the previous drag first, so that one offering neither format is refused. A web link
    // that also carries text falls through to Text.
    held_.reset();
    if (!DroppedFiles(data).empty())
        held_ = Format::Files;
    else if (data && data->hasText())
        held_ = Format::Text;
    return DragOver();
}

Qt::DropAction TFileDD::Drop(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint screenPoint) {
    if (!held_) return Qt::IgnoreAction;
    // Copy is the answer unless a handler changes effect, even when no handler is set.
    Qt::DropAction effect = Qt::CopyAction;
    if (*held_ == Format::Files) {
        const std::vector<std::filesystem::path> files = DroppedFiles(data);
        if (OnDropFiles) OnDropFiles(this, files, keys, screenPoint, effect);
    } else if (data && data->hasText()) {
        const std::string text = ToCp932(TrimBlanks(data->text()));
        if (OnDropText) OnDropText(this, text, keys, screenPoint, effect);
    }
    return effect;
}

bool TFileDD::eventFilter(QObject* watched, QEvent* event) {
    if (watched != panel_) return false;
    switch (event->type()) {
        case QEvent::DragEnter: {
            auto* e = static_cast<QDragEnterEvent*>(event);
            if (DragEnter(e->mimeData()) == Qt::CopyAction) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::DragMove: {
            auto* e = static_cast<QDragMoveEvent*>(event);
            // Answers from held_ alone, so the data is not searched again at each mouse move.
            if (DragOver() == Qt::CopyAction) {
                e->setDropAction(Qt::CopyAction);
                e->accept();
            } else {
                e->ignore();
            }
            return true;
        }
        case QEvent::DragLeave:
            DragLeave();
            return true;
        case QEvent::Drop: {
            auto* e = static_cast<QDropEvent*>(event);
            // The event's position is relative to the panel, but the handlers expect a screen
            // point.
            const Qt::DropAction effect = Drop(e->mimeData(), e->modifiers(), panel_->mapToGlobal(e->position().toPoint()));
            if (effect == Qt::IgnoreAction) {
                e->ignore();
            } else {
                e->setDropAction(effect);
                e->accept();
            }
            return true;
        }
        default: return false;
    }
}

}  // namespace qv
