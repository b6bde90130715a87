#include "accessibility.h"

#include "qtcompat.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace forms {

namespace {

// Asked for every class of every object, most derived first.
QAccessibleInterface *announcerRoles(const QString &key, QObject *object)
{
    if (key == QLatin1String(Announcer::staticMetaObject.className())) {
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::StatusBar);
    }
    if (key == QLatin1String("QWidget") && qobject_cast<Announcer *>(object->parent())) {
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    }
    return nullptr;
}

// QObject::receivers is protected; a pointer to it taken through a subclass is not.
struct SignalReceivers : QObject
{
    static int count(const QObject *object, const char *signal)
    {
        return (object->*(&SignalReceivers::receivers))(signal);
    }
};

// Qt's accessibility cache connects an object's destroyed signal to itself
// each time it caches an interface for the object, and leaves the connection
// in place when the interface is deleted (Qt 6.4): every fresh interface for
// a control that lives on would leave one more connection, some 150 bytes.
// The old interface's connection goes here when it is the control's only
// one, so it cannot be anyone else's.
void dropStaleCacheConnection(QWidget *control)
{
    if (SignalReceivers::count(control, SIGNAL(destroyed(QObject *))) == 1) {
        control->disconnect(SIGNAL(destroyed(QObject *)));
    }
}

} // namespace

Announcer::Announcer(QWidget *parent) : QWidget(parent)
{
    static const bool installed = [] {
        QAccessible::installFactory(announcerRoles);
        return true;
    }();
    Q_UNUSED(installed);
    setObjectName(QStringLiteral("Announcer"));
    setFocusPolicy(Qt::NoFocus);
    hide();
    m_notice = new QWidget(this);
    m_notice->setFocusPolicy(Qt::NoFocus);
}

void Announcer::say(const QString &text)
{
    m_notice->setAccessibleName(text);
    // A notification that appears is read out; it need not be drawn.
    QAccessibleEvent event(m_notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&event);
}

QString Announcer::said() const
{
    return m_notice->accessibleName();
}

void readFocusAgain(QWidget *control)
{
    if (!QAccessible::isActive() || !control || !control->hasFocus()) {
        return;
    }
    if (QAccessible::queryAccessibleInterface(control)) {
        // The cache has the control until its interface is renewed, just below.
        dropStaleCacheConnection(control);
    }
    renewAccessibleInterface(control);
    QAccessibleEvent event(control, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace forms
