/*
 * Lets the user pick a printer, paper, orientation and copies, and hands the answer back without
 * changing the service. The form is filled from the current printer's settings record; choosing
 * another printer refills the paper box, and Choice() reads the controls when asked. papers_ and
 * the paper box hold the same entries in the same order, so an index in one is valid in the other.
 * FormPrintSetupDialog places the form over its owner, runs it and returns the choice, or none on
 * cancel.
 */
#include "platform/printer/PrintSetupForm.h"

#include <algorithm>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/InputMethod.h"
#include "platform/MessageBoxService.h"
#include "platform/QtText.h"

namespace qv {

using namespace devmode;

TPrintSetupForm::TPrintSetupForm(const PrinterService& service, QWidget* owner) : QDialog(owner), service_(service) {
    setObjectName(QStringLiteral("PrintSetupForm"));
    setWindowTitle(QStringLiteral("プリンターの設定"));

    auto* printerBox = new QGroupBox(QStringLiteral("プリンター"), this);
    auto* printerForm = new QFormLayout(printerBox);
    cbxPrinter_ = new QComboBox(printerBox);
    cbxPrinter_->setObjectName(QStringLiteral("cbxPrinter"));
    // Added in the service's order, so the box's index is also the printer's index for Device()
    // and in the choice.
    for (int i = 0; i < service.Count(); ++i) cbxPrinter_->addItem(FromCp932(service.Device(i).Description()));
    cbxPrinter_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    printerForm->addRow(QStringLiteral("プリンター名："), cbxPrinter_);

    auto* paperBox = new QGroupBox(QStringLiteral("用紙"), this);
    auto* paperForm = new QFormLayout(paperBox);
    cbxPaper_ = new QComboBox(paperBox);
    cbxPaper_->setObjectName(QStringLiteral("cbxPaper"));
    cbxPaper_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    paperForm->addRow(QStringLiteral("サイズ："), cbxPaper_);

    auto* orientationBox = new QGroupBox(QStringLiteral("印刷の向き"), this);
    auto* orientationRow = new QHBoxLayout(orientationBox);
    rbPortrait_ = new QRadioButton(QStringLiteral("縦"), orientationBox);
    rbPortrait_->setObjectName(QStringLiteral("rbPortrait"));
    rbLandscape_ = new QRadioButton(QStringLiteral("横"), orientationBox);
    rbLandscape_->setObjectName(QStringLiteral("rbLandscape"));
    orientationRow->addWidget(rbPortrait_);
    orientationRow->addWidget(rbLandscape_);
    orientationRow->addStretch();

    auto* copiesRow = new QFormLayout;
    edtCopies_ = new NumberSpinBox(this);
    edtCopies_->setObjectName(QStringLiteral("edtCopies"));
    edtCopies_->setRange(1, 999);
    // As wide as its numbers: a form row would stretch it across the dialog.
    edtCopies_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    copiesRow->addRow(QStringLiteral("部数："), edtCopies_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(printerBox);
    layout->addWidget(paperBox);
    layout->addWidget(orientationBox);
    layout->addLayout(copiesRow);
    layout->addWidget(buttons);

    const int current = service.PrinterIndex();
    const DevModeRecord& dm = *service.GetPrinter().handle;
    // Set before the signal is connected, so that opening the dialog fills the paper box once,
    // from the current record, and not through the handler for a change of printer.
    cbxPrinter_->setCurrentIndex(current);
    ShowPapers(current, dm);
    (GetShort(dm, kOrientation) == DMORIENT_LANDSCAPE ? rbLandscape_ : rbPortrait_)->setChecked(true);
    edtCopies_->setValue(std::max<int>(1, GetShort(dm, kCopies)));
    // Another printer starts with its own papers, keeping the paper when it has it; when it has
    // not, the user hears which paper took its place (a layout of はがき on レター comes out wrong).
    connect(cbxPrinter_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0) return;
        DevModeRecord wanted = service_.Device(index).Defaults();
        // Read before ShowPapers replaces the list, as the comparison below needs the old paper.
        const PrintSetupChoice now = Choice();
        const QString paperBefore = cbxPaper_->currentText();
        SetShort(wanted, kPaperSize, now.paperCode);
        ShowPapers(index, wanted);
        // A printer without papers is told elsewhere (用紙の種類数が取得できませんでした).
        if (Choice().paperCode != now.paperCode && !paperBefore.isEmpty() && !cbxPaper_->currentText().isEmpty())
            ShowMessageBox(this, ToCp932(PaperChangedText(paperBefore, cbxPaper_->currentText())), ToCp932(windowTitle()),
                           MB_OK | MB_ICONINFORMATION);
    });
    cbxPrinter_->setFocus();
}

// Both names go into one arg() call, which fills them in a single pass: a %2 inside the first name
// stays as it is. With separate calls it would be replaced.
QString PaperChangedText(const QString& before, const QString& after) {
    return QStringLiteral("このプリンターには用紙「%1」がないため、\r\n用紙を「%2」に変えました。").arg(before, after);
}

void TPrintSetupForm::ShowPapers(int index, const DevModeRecord& dm) {
    papers_ = service_.Device(index).Papers();
    const std::int16_t code = GetShort(dm, kPaperSize);
    const bool user = code == DMPAPER_USER;
    // A user size is listed only when the record holds one: the dialog has no editors for its size.
    if (user) userSize_ = {GetShort(dm, kPaperWidth), GetShort(dm, kPaperLength)};
    // A record on A4, for example, hides entry 256, and so does a user record whose width is 0.
    std::erase_if(papers_, [&](const PaperSize& p) { return p.code == DMPAPER_USER && (!user || userSize_.width <= 0); });
    cbxPaper_->clear();
    // Stays at the first paper when the code is not listed, which is how the change handler
    // notices a replaced paper.
    int chosen = 0;
    for (std::size_t i = 0; i < papers_.size(); ++i) {
        cbxPaper_->addItem(FromCp932(papers_[i].name));
        if (papers_[i].code == code) chosen = int(i);
    }
    // -1 leaves nothing selected in an empty list; Choice() then keeps the paper code that
    // PrintSetupChoice starts with.
    cbxPaper_->setCurrentIndex(papers_.empty() ? -1 : chosen);
}

PrintSetupChoice TPrintSetupForm::Choice() const {
    PrintSetupChoice choice;
    choice.printer = cbxPrinter_->currentIndex();
    const int paper = cbxPaper_->currentIndex();
    if (paper >= 0 && paper < int(papers_.size())) {
        choice.paperCode = papers_[std::size_t(paper)].code;
        // Width and length are filled only for a user size; other papers are known by their code.
        if (choice.paperCode == DMPAPER_USER) {
            choice.width = userSize_.width;
            choice.length = userSize_.length;
        }
    }
    choice.orientation = rbLandscape_->isChecked() ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    choice.copies = edtCopies_->value();
    return choice;
}

std::optional<PrintSetupChoice> FormPrintSetupDialog::Choose(const PrinterService& service, QWidget* owner) {
    TPrintSetupForm form(service, owner);
    // The size must be settled first, as the centring below reads the form's width and height.
    form.adjustSize();
    if (owner) {
        // Centred on its owner, inside the owner's screen.
        const QRect area = owner->screen() ? owner->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        QPoint at = owner->frameGeometry().center() - QPoint(form.width() / 2, form.height() / 2);
        // The upper bound is not let below the lower, as std::clamp requires: a dialog 1100 wide
        // on a screen 1024 wide goes to the left edge. One 400 wide may start at 624 at most;
        // QRect's right() is the last pixel inside, 1023, hence the + 1.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() + 1 - form.width())));
        at.setY(std::clamp(at.y(), area.top(), std::max(area.top(), area.bottom() + 1 - form.height())));
        form.move(at);
    }
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    // The form is still alive after exec(), so its controls can be read here.
    return form.Choice();
}

}  // namespace qv
