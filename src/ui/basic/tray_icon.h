#pragma once

#include <QIcon>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

namespace velquist {

// The basic window's icon in the notification area, behind a small interface so that tests
// (which run without a notification area) can stand in for it.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void Show(const QIcon& icon, const QString& tip) = 0;
    virtual void SetTip(const QString& tip) = 0;
    virtual void Hide() = 0;

Q_SIGNALS:
    // The user clicked the icon with either button.
    void Clicked();
};

class SystemTrayIcon final : public TrayIcon {
    Q_OBJECT
public:
    explicit SystemTrayIcon(QObject* parent);
    void Show(const QIcon& icon, const QString& tip) override;
    void SetTip(const QString& tip) override;
    void Hide() override;

private:
    QSystemTrayIcon icon;
};

}  // namespace velquist
