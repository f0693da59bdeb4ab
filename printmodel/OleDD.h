// A drawing panel as a drop target: local files dragged from the desktop's file manager, and text
// dragged from other programs, are taken with the copy action and handed to the owner. Files come
// before text when the drag offers both; anything else is refused. The editors handle files only:
// dropped text is taken and, without a text handler, ignored.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPoint>
#include <QPointer>

class QMimeData;
class QWidget;

namespace qv {

class TFileDD : public QObject {
public:
    enum class Format { Files, Text };

    // Registers panel as a drop target (nothing when null).
    explicit TFileDD(QWidget* panel);
    ~TFileDD() override;
    // Unregisters the panel; the owners call it before they free the object.
    void Revoke();
    bool Registered() const { return !panel_.isNull(); }

    // The files in the order the drag gives them; effect may be changed by the handler.
    std::function<void(TFileDD* sender, const std::vector<std::filesystem::path>& files, Qt::KeyboardModifiers keys,
                       QPoint screenPoint, Qt::DropAction& effect)>
        OnDropFiles;
    // The text (CP932) without blanks and control characters at either end.
    std::function<void(TFileDD* sender, const std::string& text, Qt::KeyboardModifiers keys, QPoint screenPoint,
                       Qt::DropAction& effect)>
        OnDropText;

    // The drop protocol itself, callable without a screen.
    Qt::DropAction DragEnter(const QMimeData* data);
    Qt::DropAction DragOver() const { return held_ ? Qt::CopyAction : Qt::IgnoreAction; }
    void DragLeave() { held_.reset(); }
    Qt::DropAction Drop(const QMimeData* data, Qt::KeyboardModifiers keys, QPoint screenPoint);
    std::optional<Format> Held() const { return held_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> panel_;
    bool acceptedDrops_ = false;
    std::optional<Format> held_;
};

// The local files a drag offers, in order.
std::vector<std::filesystem::path> DroppedFiles(const QMimeData* data);

}  // namespace qv
