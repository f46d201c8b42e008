#pragma once

#include <QWidget>

#include "services/proxy_settings.h"

class QComboBox;
class QLineEdit;

// The settings page's "网络代理" section: system, none, or a proxy given by hand with an
// optional user name and password. Shows what it is given and reports each edit.
class ProxySection : public QWidget {
    Q_OBJECT

public:
    explicit ProxySection(QWidget* parent = nullptr);

    // Shows `settings` without reporting it as an edit; fields that already show
    // their value keep their cursor.
    void showSettings(const ProxySettings& settings);
    // What the controls hold now.
    ProxySettings settings() const;

signals:
    void edited(const ProxySettings& settings);

private:
    QLineEdit* addField(const QString& label, const QString& hint, const QString& objectName);
    void enableManualFields();

    QComboBox* m_mode = nullptr;
    QLineEdit* m_host = nullptr;
    QLineEdit* m_port = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
};
