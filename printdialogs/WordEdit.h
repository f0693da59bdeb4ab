// The text editing dialog of the free texts: the lines, the writing direction, and the library of
// example sentences that can be added to the text or take its place. Its size and whether the
// examples show are kept in the settings file (section WORDEDIT, see ObjSetRules.h).
#pragma once

#include <vector>

#include <QDialog>
#include <QStringList>

#include "platform/draw/DrawFont.h"
#include "printdialogs/core/EditorContracts.h"
#include "printdialogs/ObjSetRules.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace qv {

class TWordEditDialog : public QDialog, public IWordEditDialog {
    Q_OBJECT
public:
    // Shown modally (the editors' contract).
    int Execute() override { return exec(); }
    explicit TWordEditDialog(QWidget* owner);

    // The memo's lines: the editor puts the text's lines in before showing and reads them after OK.
    QStringList GetLines() const;
    void SetLines(const QStringList& lines);
    // 0 vertical, 1 horizontal; other values change nothing.
    void SetDirection(int direction);
    bool IsHorizontal() const;
    // The memo shows the text's face, horizontal, at 11 points.
    void SetTextFont(const AppFont& font);

    int ShowExamples() const { return showExamples_; }
    void ToggleExamples();
    // Fills the class list from the library (done when the dialog first shows).
    void LoadClasses();
    void SelectClass(int index);
    void SelectExample(int index);
    void AddExample();
    void ReplaceByExample();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetExamplesShown(bool shown);

    QPlainTextEdit* memWords_;
    QRadioButton* rbVertical_;
    QRadioButton* rbHorizontal_;
    QWidget* pnlExample_;
    QListWidget* lbClass_;
    QListWidget* lbIndex_;
    QPlainTextEdit* memExample_;
    QPushButton* btnAdd_;
    QPushButton* btnReplace_;
    QPushButton* bbtnExample_;
    std::vector<std::filesystem::path> exampleFiles_;
    std::vector<QString> examples_;
    int showExamples_ = 0;
    bool classesLoaded_ = false;
};

}  // namespace qv
