#pragma once

#include <QAbstractListModel>
#include <QList>

#include "screens/record/record_follower.h"

// The records seen lately in the area, newest first, for the panel's list:
// "DJQDSJ  ZHANG/SAN LI/SI  CZ3249 20DEC PEKSHA".
class RecentRecordsModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { LocatorRole = Qt::UserRole + 1 };

    explicit RecentRecordsModel(QObject* parent = nullptr);

    void setRecent(const QList<RecordFollower::Recent>& recent);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<RecordFollower::Recent> m_recent;
};
