/*
 * Serves the recent records to a list view as one line of text each, joined from locator, names
 * and first segment. setRecent() swaps in the whole list with a model reset, so views drop their
 * selection and indexes.
 */
#include "screens/record/recent_records_model.h"

RecentRecordsModel::RecentRecordsModel(QObject* parent) : QAbstractListModel(parent) {}

void RecentRecordsModel::setRecent(const QList<RecordFollower::Recent>& recent) {
    beginResetModel();
    m_recent = recent;
    endResetModel();
}

int RecentRecordsModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is itself a record and has no rows below it.
    return parent.isValid() ? 0 : int(m_recent.size());
}

QVariant RecentRecordsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_recent.size())
        return {};
    const RecordFollower::Recent& recent = m_recent.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        QStringList parts{recent.locator};
        if (!recent.names.isEmpty())
            parts.append(recent.names);
        if (!recent.firstSegment.isEmpty())
            parts.append(recent.firstSegment);
        return parts.join(QStringLiteral("  "));
    }
    case Qt::ToolTipRole:
        return tr("提取 %1 (RT %1)").arg(recent.locator);
    case LocatorRole:
        return recent.locator;
    default:
        return {};
    }
}
