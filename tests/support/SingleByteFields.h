// The fields of a form that take single-byte characters only: none takes the input method, and a
// number field turns what is pasted into it in full width into half-width text. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QLineEdit>
#include <QWidget>

#include <initializer_list>

namespace qv {

// What an input method such as IBus asks before each key: whether the widget with the focus takes it.
inline bool AcceptsInputMethod(QWidget& widget) {
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(&widget, &query);
    return query.value(Qt::ImEnabled).toBool();
}

struct SingleByteField {
    const char* name;    // the objectName of the field (or of the compound edit that holds it)
    const char* pasted;  // UTF-8, pasted into the emptied field; nullptr: nothing pasted
    const char* kept;    // UTF-8, what the field then holds
};

// Checks each field of form: the widget that takes the focus for it has no input method, and what
// is pasted into it becomes what is kept.
inline void ExpectSingleByteFields(const QWidget& form, std::initializer_list<SingleByteField> fields) {
    for (const SingleByteField& f : fields) {
        SCOPED_TRACE(f.name);
        auto* named = form.findChild<QWidget*>(QString::fromLatin1(f.name));
        ASSERT_NE(named, nullptr);
        QWidget* focus = named;
        while (focus->focusProxy()) focus = focus->focusProxy();
        EXPECT_FALSE(AcceptsInputMethod(*focus)) << "the input method is still on";
        if (!f.pasted) continue;
        auto* edit = qobject_cast<QLineEdit*>(focus);
        ASSERT_NE(edit, nullptr);
        edit->clear();
        QApplication::clipboard()->setText(QString::fromUtf8(f.pasted));
        edit->paste();
        EXPECT_EQ(edit->text().toStdString(), f.kept);
    }
}

// Checks each read-only field of form (by objectName): it takes no input method, and a text an
// input method commits to it anyway (IBus commits to whatever has the focus when the composition
// ends) leaves it as it was.
inline void ExpectReadOnlyFields(const QWidget& form, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        SCOPED_TRACE(name);
        auto* edit = form.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isReadOnly());
        EXPECT_FALSE(AcceptsInputMethod(*edit)) << "the input method is still on";
        const QString before = edit->text();
        QInputMethodEvent composed(QString::fromUtf8("あｂ"), {});
        QApplication::sendEvent(edit, &composed);
        QInputMethodEvent committed;
        committed.setCommitString(QString::fromUtf8("あｂ"));
        QApplication::sendEvent(edit, &committed);
        EXPECT_EQ(edit->text().toStdString(), before.toStdString());
    }
}

}  // namespace qv
