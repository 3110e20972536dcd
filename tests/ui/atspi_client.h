#pragma once

// A small assistive-technology client for tests: it reads the accessibility
// tree of this very process over the AT-SPI bus, as a screen reader does,
// through its own connection to that bus. Calls are asynchronous and run the
// event loop while they wait, because the process answers them on the main
// thread. Needs a session bus that can start the accessibility bus
// (at-spi2-core) and the X11 platform with accessibility on.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QString>
#include <QStringList>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "support/wait_until.h"

namespace atspi_test {

// One object of the tree: the bus name of its application and its path.
struct Node {
    QString service;
    QString path;
    bool operator==(const Node&) const = default;
};

// The AT-SPI states the tests read (their bit numbers).
enum class State { enabled = 8, focusable = 11, selectable = 22, selected = 23, showing = 25, visible = 30 };

class Client {
  public:
    // Connects to the accessibility bus the session bus names; nothing when
    // there is none (no session bus, or no at-spi2-core to start it).
    static std::optional<Client> connect() {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected()) return std::nullopt;
        const QDBusMessage reply = callOn(
            session,
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                           QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
        const QString address = reply.arguments().at(0).toString();
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("atspi-test-client"));
        if (!bus.isConnected()) return std::nullopt;
        return Client(bus);
    }

    // The registry's root: its children are the applications on the bus.
    static Node desktop() {
        return {QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
    }

    std::vector<Node> children(const Node& node) const {
        std::vector<Node> result;
        const QDBusMessage reply = accessible(node, QStringLiteral("GetChildren"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return result;
        const QDBusArgument list = reply.arguments().at(0).value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            QString service;
            QDBusObjectPath path;
            list.beginStructure();
            list >> service >> path;
            list.endStructure();
            result.push_back({service, path.path()});
        }
        list.endArray();
        return result;
    }

    QString roleName(const Node& node) const {
        return first(accessible(node, QStringLiteral("GetRoleName")));
    }
    QString name(const Node& node) const { return property(node, QStringLiteral("Name")).toString(); }

    std::set<State> states(const Node& node) const {
        std::set<State> result;
        const QDBusMessage reply = accessible(node, QStringLiteral("GetState"));
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return result;
        QList<uint> words;
        reply.arguments().at(0).value<QDBusArgument>() >> words;
        for (State s : {State::enabled, State::focusable, State::selectable, State::selected, State::showing,
                        State::visible}) {
            const int bit = static_cast<int>(s);
            if (words.size() > bit / 32 && (words[bit / 32] >> (bit % 32)) & 1u) result.insert(s);
        }
        return result;
    }

    // The names of the object's actions, in their order.
    QStringList actions(const Node& node) const {
        QStringList names;
        const int count =
            get(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("NActions")).toInt();
        for (int i = 0; i < count; ++i)
            names.append(
                first(call(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("GetName"), {i})));
        return names;
    }
    bool doAction(const Node& node, int index) const {
        const QDBusMessage reply =
            call(node, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {index});
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
               reply.arguments().at(0).toBool();
    }

    // The first object under `root`, breadth first, that `match` accepts.
    template <class Match>
    std::optional<Node> find(const Node& root, Match&& match, int limit = 3000) const {
        std::vector<Node> queue{root};
        for (std::size_t i = 0; i < queue.size() && static_cast<int>(i) < limit; ++i) {
            if (match(queue[i])) return queue[i];
            for (Node& child : children(queue[i])) queue.push_back(std::move(child));
        }
        return std::nullopt;
    }

  private:
    explicit Client(QDBusConnection bus) : m_bus(std::move(bus)) {}

    static QDBusMessage callOn(QDBusConnection& bus, const QDBusMessage& message) {
        QDBusPendingCall pending = bus.asyncCall(message, 20000);
        if (!test_support::waitUntil([&] { return pending.isFinished(); }, 30000)) return {};
        return pending.reply();
    }
    QDBusMessage call(const Node& node, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) const {
        QDBusMessage message = QDBusMessage::createMethodCall(node.service, node.path, interface, method);
        message.setArguments(arguments);
        return callOn(m_bus, message);
    }
    QDBusMessage accessible(const Node& node, const QString& method) const {
        return call(node, QStringLiteral("org.a11y.atspi.Accessible"), method);
    }
    QVariant get(const Node& node, const QString& interface, const QString& name) const {
        const QDBusMessage reply = call(node, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, name});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
        return reply.arguments().at(0).value<QDBusVariant>().variant();
    }
    QVariant property(const Node& node, const QString& name) const {
        return get(node, QStringLiteral("org.a11y.atspi.Accessible"), name);
    }
    static QString first(const QDBusMessage& reply) {
        return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                   ? reply.arguments().at(0).toString()
                   : QString();
    }

    mutable QDBusConnection m_bus;
};

}  // namespace atspi_test
