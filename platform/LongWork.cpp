#include "platform/LongWork.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>

namespace qv {

namespace {

// The bar counts in these steps, so that totals beyond an int still fit.
constexpr int kBarSteps = 1000;

}  // namespace

TLongWork::TLongWork(QWidget* owner, Options options) : owner_(owner), options_(std::move(options)) {
    if (!options_.Now) options_.Now = [] { return std::chrono::steady_clock::now(); };
    start_ = options_.Now();
}

TLongWork::~TLongWork() {
    if (dialog_) delete dialog_.data();
    if (cursor_) QApplication::restoreOverrideCursor();
}

bool TLongWork::Step(std::size_t done, std::size_t total) {
    if (cancelled_) return false;
    const TLongWorkTimes::Sign sign = options_.Times.At(options_.Now() - start_);
    if (sign == TLongWorkTimes::Sign::None) return true;
    if (!cursor_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        cursor_ = true;
    }
    if (sign == TLongWorkTimes::Sign::Progress && !dialog_) {
        auto* dialog = new QProgressDialog(owner_);
        dialog->setObjectName(QStringLiteral("LongWorkProgress"));
        dialog->setWindowTitle(options_.Caption);
        dialog->setLabelText(options_.Label);
        dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        dialog->setMinimumDuration(0);
        dialog->setRange(0, kBarSteps);
        if (options_.CanCancel) {
            auto* cancel = new QPushButton(QString::fromUtf8("キャンセル"), dialog);
            cancel->setObjectName(QStringLiteral("btnCancel"));
            dialog->setCancelButton(cancel);
        } else {
            dialog->setCancelButton(nullptr);
        }
        dialog->show();
        dialog_ = dialog;
    }
    if (dialog_) {
        const double part = total ? static_cast<double>(std::min(done, total)) / static_cast<double>(total) : 0.0;
        dialog_->setValue(static_cast<int>(part * kBarSteps));
        // The dialog keeps every other window from the user while the work runs.
        QApplication::processEvents();
        if (dialog_->wasCanceled()) cancelled_ = true;
    } else {
        // Repaints only: with no dialog in front, a click must not reach the window mid-work.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    return !cancelled_;
}

}  // namespace qv
