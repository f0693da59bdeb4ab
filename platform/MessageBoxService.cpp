/*
 * Passes each message to the installed service, or to a Qt box built on first use while none is
 * installed.
 */
#include "platform/MessageBoxService.h"

#include "platform/QtMessageBox.h"

namespace qv {

namespace {
MessageBoxService* g_installedMessageBox = nullptr;
}

MessageBoxService& MessageBoxService::Current() {
    if (g_installedMessageBox) return *g_installedMessageBox;
    static QtMessageBox qtBox;
    return qtBox;
}

// To undo a replacement, hand the returned pointer back, null included: null selects the Qt box
// again.
MessageBoxService* MessageBoxService::Install(MessageBoxService* service) {
    MessageBoxService* previous = g_installedMessageBox;
    g_installedMessageBox = service;
    return previous;
}

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption, unsigned flags) {
    MsgBoxRequest request;
    request.owner = owner;
    request.text = text;
    request.caption = caption;
    request.flags = flags;
    return MessageBoxService::Current().Show(request);
}

}  // namespace qv
