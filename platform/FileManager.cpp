#include "platform/FileManager.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QStringList>
#include <QUrl>

namespace qv {
namespace {

// The bus daemon answers at once; a bus that does not is as good as none.
constexpr int kBusAnswerMs = 2000;

// Whether the bus daemon's method answers with a list or a truth that holds service.
bool BusSays(const QDBusConnection& bus, const char* method, const QVariantList& args, const QString& service) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                                       QStringLiteral("org.freedesktop.DBus"), QString::fromLatin1(method));
    call.setArguments(args);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kBusAnswerMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    const QVariant answer = reply.arguments().front();
    if (answer.metaType() == QMetaType::fromType<bool>()) return answer.toBool();
    return answer.toStringList().contains(service);
}

}  // namespace

bool ShowInFileManager(const QDBusConnection& bus, const QString& path) {
    if (!path.startsWith(QLatin1Char('/')) || !bus.isConnected()) return false;
    const QString service = QString::fromLatin1(kFileManagerService);
    if (!BusSays(bus, "NameHasOwner", {service}, service) && !BusSays(bus, "ListActivatableNames", {}, service))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, QString::fromLatin1(kFileManagerPath), service, QStringLiteral("ShowItems"));
    call.setArguments({QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}, QString()});
    return bus.send(call);
}

}  // namespace qv
