#include "MessageBoxService.h"

#include "QtMessageBox.h"

namespace qv {

namespace {
MessageBoxService* g_installed = nullptr;
}

MessageBoxService& MessageBoxService::Current() {
    if (g_installed) return *g_installed;
    static QtMessageBox qtBox;
    return qtBox;
}

MessageBoxService* MessageBoxService::Install(MessageBoxService* service) {
    MessageBoxService* previous = g_installed;
    g_installed = service;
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
