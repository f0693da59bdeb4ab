/*
 * Registers one object as Qt's handler for a fixed list of URL schemes and keeps the URLs it
 * receives in order of arrival.
 */
#include "platform/testing/DesktopUrlCatcher.h"

#include <QDesktopServices>

namespace qv {
namespace {
constexpr const char* kSchemes[] = {"file", "http", "https", "mailto", "ftp"};
}

DesktopUrlCatcher::DesktopUrlCatcher() {
    // Qt invokes the handler by this name, so Open must stay a slot.
    for (const char* scheme : kSchemes) QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "Open");
}

DesktopUrlCatcher::~DesktopUrlCatcher() {
    for (const char* scheme : kSchemes) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

void DesktopUrlCatcher::Open(const QUrl& url) { urls_.push_back(url); }

}  // namespace qv
