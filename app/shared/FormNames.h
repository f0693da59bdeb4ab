// The two small helpers of the windows that build their controls in code: a caption from UTF-8, and
// a control given the object name its window and its tests find it by.
#pragma once

#include <QString>

namespace qv::forms {

inline QString U(const char* utf8) { return QString::fromUtf8(utf8); }

template <class W>
W* Named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

}  // namespace qv::forms
