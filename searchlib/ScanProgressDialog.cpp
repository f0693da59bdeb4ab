/*
 * The observer drives the window from inside the scan: ScanStarted creates and shows it,
 * RecordExamined feeds it and runs the event queue by hand, ScanEnded deletes it. A stop travels
 * back the same way: a click or close handled in that queue sets a flag in the dialog, which
 * RecordExamined reads right afterwards and answers with false. It all runs on one thread, so
 * nothing is locked, but host code may run in the middle of RecordExamined.
 */
#include "searchlib/ScanProgressDialog.h"

#include "searchlib/CorpAffix.h"
#include "platform/text/Cp932.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThread>

namespace zelmot {
namespace {

// The window was laid out in dialog units of a 9-point gothic face: 1.5 pixels each way.
QRect Units(int x, int y, int w, int h) { return {x * 3 / 2, y * 3 / 2, w * 3 / 2, h * 3 / 2}; }

QLabel* AddLabel(QWidget* parent, const char* utf8, const QRect& where, const char* name = nullptr) {
    auto* label = new QLabel(QString::fromUtf8(utf8), parent);
    label->setGeometry(where);
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}

// How often the host's events get through while the scan runs.
constexpr qint64 kPumpIntervalMs = 50;

class TScanProgressDialog final : public TAreaScanObserver {
public:
    void ScanStarted() override {
        dialog_ = new CTypeMsgDialog;
        dialog_->Start();
        pumped_ = false;
        shownCount_ = 0;
        pendingCount_ = 0;
        shownPrefecture_ = 0;
    }

    bool RecordExamined(std::int32_t found, int prefecture) override {
        if (!dialog_) return true;
        pendingCount_ = found;
        if (prefecture != shownPrefecture_) {
            shownPrefecture_ = prefecture;
            dialog_->SetPrefecture(prefecture);
        }
        // The timer is valid only after a first pump, hence pumped_. With a pump at 0 ms, a record
        // at 20 ms only leaves its count pending; one at 50 ms shows the latest.
        if (pumped_ && sincePump_.elapsed() < kPumpIntervalMs) return true;
        Show();
        QCoreApplication::processEvents();
        pumped_ = true;
        sincePump_.start();
        // The events just run may have destroyed the window, so the pointer is tested again; a
        // lost window stops the scan like a request.
        if (dialog_ && !dialog_->StopRequested()) return true;
        ScanEnded();
        return false;
    }

    // QPointer does not own the window but turns null with it, so a second call, as after a stop,
    // deletes nothing.
    void ScanEnded() override { delete dialog_.data(); }

private:
    void Show() {
        if (pendingCount_ == shownCount_) return;
        shownCount_ = pendingCount_;
        dialog_->SetCount(shownCount_);
    }

    QPointer<CTypeMsgDialog> dialog_;  // the host may tear its widgets down while events run
    QElapsedTimer sincePump_;
    bool pumped_ = false;
    std::int32_t shownCount_ = 0;
    std::int32_t pendingCount_ = 0;
    int shownPrefecture_ = 0;
};

}  // namespace

CTypeMsgDialog::CTypeMsgDialog()
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("CTypeMsgDialog"));
    setWindowTitle(QString::fromUtf8("検索表示ダイアログ"));
    // Keeps user input from the host's other windows while RecordExamined pumps events; their
    // timers and repaints still run.
    setWindowModality(Qt::ApplicationModal);
    QFont font(QString::fromUtf8("ＭＳ ゴシック"), 9);
    font.setFamilies({QString::fromUtf8("ＭＳ ゴシック"), QStringLiteral("IPAGothic"), QString::fromUtf8("IPAゴシック")});
    setFont(font);
    // 166 by 59 units become 249 by 88 pixels, the half being dropped.
    setFixedSize(Units(0, 0, 166, 59).size());

    auto* ok = new QPushButton(QStringLiteral("OK"), this);  // the template's default button, never used
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setGeometry(Units(10, 18, 9, 8));
    ok->setEnabled(false);
    ok->hide();
    stop_ = new QPushButton(QString::fromUtf8("検索中止"), this);
    stop_->setObjectName(QStringLiteral("btnStop"));
    stop_->setGeometry(Units(52, 37, 62, 16));
    // Buttons in a QDialog are auto-default, which would let Enter stop the scan.
    stop_->setAutoDefault(false);
    connect(stop_, &QPushButton::clicked, this, [this] { reject(); });
    count_ = AddLabel(this, "123456", Units(66, 24, 24, 9), "lblCount");
    AddLabel(this, "件該当しました", Units(93, 24, 59, 9));
    prefecture_ = AddLabel(this, "神奈川県", Units(7, 9, 32, 9), "lblPrefecture");
    AddLabel(this, "内を検索しています...", Units(41, 9, 85, 10));
}

CTypeMsgDialog::~CTypeMsgDialog() = default;

void CTypeMsgDialog::Start() {
    stopRequested_ = false;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    count_->setText(QStringLiteral("0"));
    prefecture_->clear();
    show();
    raise();
    activateWindow();
    // A QLabel takes no focus without a policy. Focus here keeps a stray Space from pressing the
    // stop button.
    prefecture_->setFocusPolicy(Qt::StrongFocus);
    prefecture_->setFocus();
}

void CTypeMsgDialog::SetCount(std::int32_t count) { count_->setText(QString::number(count)); }

void CTypeMsgDialog::SetPrefecture(int number) {
    const auto name = qv::cp932::ToUtf8(GetPrefectureName(number));
    prefecture_->setText(name ? QString::fromStdString(*name) : QString());
}

// The base class is not called because it would hide the window; Escape arrives here too.
void CTypeMsgDialog::reject() { stopRequested_ = true; }

void CTypeMsgDialog::closeEvent(QCloseEvent* event) {
    stopRequested_ = true;
    event->ignore();
}

std::unique_ptr<TAreaScanObserver> MakeScanProgressDialog() {
    // The cast also fails for an application object without widget support.
    const auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return nullptr;
    return std::make_unique<TScanProgressDialog>();
}

}  // namespace zelmot
