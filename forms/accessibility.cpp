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
    renewAccessibleInterface(control);
    QAccessibleEvent event(control, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

} // namespace forms
